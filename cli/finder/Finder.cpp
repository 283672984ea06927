/*
 * Keeps the state of an interactive search screen and draws it as rows of styled text. press turns
 * a key into a change of the query, the selection or a scroll position, or into an action for the
 * caller. refresh starts the searches for a changed query: names are there at once, while matches
 * in the texts are picked up later by takeTexts. frame draws whatever these have left and starts
 * no query itself, so refresh has to run before an edit shows in the results. Drawing also brings
 * selection and scroll positions back into range, so press may overshoot them.
 */
#include "cli/finder/Finder.h"

#include <algorithm>

#include "base/DisplayText.h"
#include "search/FoldedWord.h"
#include "search/Relevance.h"
#include "store/ShownName.h"

namespace quibbet::cli::finder {

namespace {

using terminal::Key;
using terminal::Row;
using terminal::Styled;

// The names a query keeps for the list; the rest are counted.
constexpr std::size_t kMostNames = 1000;
// The texts kept the same way.
constexpr std::size_t kMostTexts = 1000;
// Names wider than this leave the column of summaries ragged, as -s does.
constexpr std::size_t kNameColumns = 32;
// From this width on, the preview stands beside the list.
constexpr int kWideColumns = 100;
constexpr int kTabStop = 8;
// The finder's own marks are ASCII: a console that shows only its code
// page (wine's, in a terminal) draws them as every other does.
constexpr std::string_view kSeparator = "|";

// Stored bytes as a row shows them: decoded by the one rule, control
// characters made visible, tabs made blanks up to the next stop.
std::string cell(std::string_view bytes) {
  const std::string shown = DisplayText::forTerminal(bytes, DisplayText::Charset::Utf8);
  std::string out;
  std::size_t column = 0, start = 0;
  // The loop runs one step past the end so that the last piece is added as well. A line feed ends
  // a piece and is dropped.
  for (std::size_t i = 0; i <= shown.size(); ++i) {
    if (i < shown.size() && shown[i] != '\t' && shown[i] != '\n') continue;
    const std::string_view piece(shown.data() + start, i - start);
    out.append(piece);
    column += DisplayText::columnsOf(piece);
    if (i < shown.size() && shown[i] == '\t') {
      // A tab gives at least one blank: after "ab" the column is 2, the next stop 8, so six blanks
      // follow; at column 8 the next stop is 16.
      const std::size_t next = (column / kTabStop + 1) * kTabStop;
      out.append(next - column, ' ');
      column = next;
    }
    start = i + 1;
  }
  return out;
}

std::size_t columnsOf(const std::string& text) { return DisplayText::columnsOf(text); }

// The text cut to the width on whole characters.
std::string fitted(std::string text, std::size_t width) {
  // columnsCut answers in bytes for a width in columns, so its result can be the new size.
  text.resize(DisplayText::columnsCut(text, width));
  return text;
}

// Blanks added up to the width, so that a style covers the whole row.
void padTo(Row& row, std::size_t width) {
  const std::size_t used = columnsOf(row.text);
  if (used < width) row.text.append(width - used, ' ');
}

Row plain(std::string text, std::size_t width, std::uint8_t style = 0) {
  Row row{fitted(std::move(text), width), {}};
  if (style != 0) row.styles.push_back({0, row.text.size(), style});
  return row;
}

// The words of the query, each to find in rows in any letter case.
std::vector<search::FoldedWord> wordsOf(const Query& query) {
  std::vector<search::FoldedWord> words;
  for (const std::string& word : search::Relevance::parseQuery(query.words).words) {
    words.emplace_back(word);
  }
  return words;
}

// The places of the words in a row, marked. Folding keeps a character's
// length in UTF-8, so a place in the folded row is the same in the row.
void mark(Row& row, const std::vector<search::FoldedWord>& words, std::size_t from = 0) {
  if (words.empty()) return;
  const std::string folded = DisplayText::foldedLinesToUtf8(row.text.substr(from));
  for (const search::FoldedWord& word : words) {
    for (std::size_t at : word.placesIn(folded, true)) {
      row.styles.push_back({from + at, from + at + word.size(), terminal::kMark});
    }
  }
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// The cursor starts behind the given query. Its place is read from the member query_, as the
// parameter has been moved from by then; query_ must therefore be declared before cursor_.
Finder::Finder(FinderSearch& search, std::string query)
    : search_(search), query_(std::move(query)), cursor_(query_.size()) {}

// Items are numbered through both lists, names first: with 3 names, item 4 is texts_[1]. The index
// must lie below the two sizes added together, as nothing is checked here.
EntrySpec Finder::itemAt(std::size_t i) const {
  return i < names_.best.size() ? names_.best[i] : texts_[i - names_.best.size()].spec;
}

// A text hit carries its summary already, while a name's is asked of search_ on each call;
// listRows therefore asks only for the rows in view.
std::string Finder::summaryAt(std::size_t i) {
  if (i < names_.best.size()) return search_.summaryOf(names_.best[i]);
  return texts_[i - names_.best.size()].summary;
}

std::optional<EntrySpec> Finder::selected() const {
  if (itemCount() == 0) return std::nullopt;
  return itemAt(std::min(selection_, itemCount() - 1));
}

void Finder::refresh() {
  if (!changed_) return;
  changed_ = false;
  const Query query = parseQuery(query_);
  // An edit that leaves the parsed query as it was keeps results, selection and scrolling, as long
  // as a search is running or has found something. An equal query with no results is searched
  // again.
  if (query == searched_ && (searching_ || !texts_.empty() || names_.count > 0)) return;
  searched_ = query;
  names_ = search_.names(query, kMostNames);
  texts_.clear();
  textCount_ = 0;
  search_.startTexts(query);
  searching_ = !query.words.empty();
  selection_ = listTop_ = 0;
  previewScroll_ = 0;
  // The cached preview goes even if the same entry ends up selected, since its first matching line
  // was worked out from the old words.
  preview_.reset();
  words_ = wordsOf(query);
  takeTexts();
}

// Returns true only on the call that takes the results over; a null pointer from search_ means
// they are not ready yet. Text items are numbered after the names, so selection_ still stands for
// the same name when they arrive.
bool Finder::takeTexts() {
  if (!searching_) return false;
  const std::vector<AproposHit>* found = search_.texts();
  if (found == nullptr) return false;
  searching_ = false;
  // The full count is kept for the status row although the list is cut: of 1500 hits, 1000 are
  // listed and 1500 reported.
  textCount_ = found->size();
  texts_.assign(found->begin(),
                found->begin() + static_cast<long>(std::min(found->size(), kMostTexts)));
  return true;
}

// cursor_ is a byte offset that has to stay on the start of a UTF-8 character or at the end of the
// query. Each deletion or move therefore goes through previous or next, or stops at a blank or an
// end.
void Finder::edit(const KeyPress& key) {
  const std::string before = query_;
  // Steps back over continuation bytes (10xxxxxx) to the byte that begins the character: behind a
  // two-byte character at offset 2, it passes offset 1 and stops at 0. Testing at > 0 first keeps
  // the offset from wrapping around.
  auto previous = [&](std::size_t at) {
    while (at > 0 && (static_cast<unsigned char>(query_[--at]) & 0xc0) == 0x80) {
    }
    return at;
  };
  // At the end of the query the offset comes back unchanged, so Delete erases nothing there.
  auto next = [&](std::size_t at) {
    if (at >= query_.size()) return at;
    ++at;
    while (at < query_.size() && (static_cast<unsigned char>(query_[at]) & 0xc0) == 0x80) ++at;
    return at;
  };
  switch (key.key) {
    case Key::Text:
      query_.insert(cursor_, key.text);
      cursor_ += key.text.size();
      break;
    case Key::Backspace:
      if (cursor_ > 0) {
        const std::size_t from = previous(cursor_);
        query_.erase(from, cursor_ - from);
        cursor_ = from;
      }
      break;
    case Key::Delete:
      query_.erase(cursor_, next(cursor_) - cursor_);
      break;
    case Key::KillLine:
      query_.erase(0, cursor_);
      cursor_ = 0;
      break;
    case Key::KillWord: {
      // Blanks before the cursor go first, then the word before them: "foo bar  " with the cursor
      // at its end becomes "foo ".
      std::size_t from = cursor_;
      while (from > 0 && query_[from - 1] == ' ') --from;
      while (from > 0 && query_[from - 1] != ' ') --from;
      query_.erase(from, cursor_ - from);
      cursor_ = from;
      break;
    }
    case Key::Left:
      cursor_ = previous(cursor_);
      break;
    case Key::Right:
      cursor_ = next(cursor_);
      break;
    case Key::Home:
      cursor_ = 0;
      break;
    case Key::End:
      cursor_ = query_.size();
      break;
    default:
      break;
  }
  // Moving the cursor alone leaves changed_ as it was and so causes no new search.
  if (query_ != before) changed_ = true;
}

// The move stops at the first and last item. The preview's scrolling is reset only when another
// entry is reached, so pressing Up on the first item leaves it where it was.
void Finder::moveSelection(long by) {
  const long count = static_cast<long>(itemCount());
  if (count == 0) return;
  const long to = std::clamp(static_cast<long>(selection_) + by, 0L, count - 1);
  if (static_cast<std::size_t>(to) != selection_) previewScroll_ = 0;
  selection_ = static_cast<std::size_t>(to);
}

// Two rows go to the prompt and the status. On a narrow window a rule takes one more and the list
// gets half of the rest: 24 rows by 80 columns leave 22, of which 10 are the list's. A wide
// window, or fewer than 7 rows, gives the list the full height.
std::size_t Finder::listHeight(Size size) const {
  const int body = std::max(size.rows - 2, 1);
  if (size.columns >= kWideColumns || body < 7) return static_cast<std::size_t>(body);
  return static_cast<std::size_t>((body - 1) / 2);
}

Finder::Action Finder::press(const KeyPress& key, Size size) {
  // A resize is not the user's doing, so it leaves the note standing; other keys clear it.
  if (key.key != Key::Resize) note_.clear();
  // One less than the lines shown while reading, so that a page turn keeps one line in sight: 24
  // rows show 22 lines and move by 21.
  const long page = std::max(size.rows - 3, 1);
  if (reading_) {
    switch (key.key) {
      case Key::Up:
      case Key::ScrollUp:
        --readingTop_;
        break;
      case Key::Down:
      case Key::ScrollDown:
        ++readingTop_;
        break;
      case Key::PageUp:
        readingTop_ -= page;
        break;
      case Key::PageDown:
        readingTop_ += page;
        break;
      case Key::Home:
        readingTop_ = 0;
        break;
      case Key::End:
        // Past the last screen on purpose: previewRows brings it back when the next frame is
        // drawn. The same holds for the steps above that may go below zero.
        readingTop_ = static_cast<long>(preview().lines.size());
        break;
      case Key::Text:
        if (key.text == " ") readingTop_ += page;
        if (key.text == "b") readingTop_ -= page;
        if (key.text == "q") reading_ = false;
        break;
      case Key::Escape:
      case Key::Enter:
        reading_ = false;
        break;
      case Key::Interrupt:
        return Action::Quit;
      default:
        break;
    }
    return Action::None;
  }
  const long screen = std::max(static_cast<long>(listHeight(size)) - 1, 1L);
  switch (key.key) {
    case Key::Up:
      moveSelection(-1);
      break;
    case Key::Down:
      moveSelection(1);
      break;
    case Key::PageUp:
      moveSelection(-screen);
      break;
    case Key::PageDown:
      moveSelection(screen);
      break;
    case Key::ScrollUp:
      --previewScroll_;
      break;
    case Key::ScrollDown:
      ++previewScroll_;
      break;
    case Key::Enter:
      return selected() ? Action::Page : Action::None;
    case Key::Yank:
      return selected() ? Action::Print : Action::None;
    case Key::Escape:
    case Key::Interrupt:
      return Action::Quit;
    case Key::Resize:
    case Key::Other:
      break;
    default:
      // Home, End, Left and Right arrive here as well, so in the list they move the query's cursor
      // and not the selection.
      edit(key);
      break;
  }
  return Action::None;
}

// Needs a selected entry, as the optional is dereferenced unchecked. One entry is cached, so
// redrawing the same selection does not fetch its text again. The reference refers into preview_
// and must not be kept across a change of selection or a refresh.
Finder::Preview& Finder::preview() {
  const EntrySpec spec = *selected();
  if (preview_ && preview_->spec == spec) return *preview_;
  Preview made;
  made.spec = spec;
  FinderSearch::Text text = search_.textOf(spec);
  made.found = text.found;
  std::size_t first = std::string::npos;
  for (const search::FoldedWord& word : words_) {
    if (std::optional<search::Excerpt> place = word.find(text.text))
      first = std::min(first, place->lineNumber);
  }
  made.first = first == std::string::npos ? 0 : first;
  std::size_t start = 0;
  // A final line feed adds no empty line, while one in the middle is kept: "a\n\nb\n" gives "a",
  // "" and "b".
  while (start < text.text.size()) {
    const std::size_t end = std::min(text.text.find('\n', start), text.text.size());
    made.lines.push_back(text.text.substr(start, end - start));
    start = end + 1;
  }
  preview_ = std::move(made);
  return *preview_;
}

void Finder::read() {
  if (!selected()) return;
  reading_ = true;
  const Preview& shown = preview();
  readingTop_ = shown.first > 2 ? static_cast<long>(shown.first) - 2 : 0;
}

// Appends exactly height rows, the name and then the lines, with empty rows where the text ends;
// frame indexes or counts on them.
void Finder::previewRows(std::vector<Row>& rows, std::size_t height, int width, bool whole) {
  if (height == 0) return;
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  if (!selected()) {
    rows.resize(rows.size() + height);
    return;
  }
  const Preview& shown = preview();
  rows.push_back(plain(cell(store::shownAsCharacters(shown.spec)), w, terminal::kBold));
  const std::size_t lines = height - 1;
  const long count = static_cast<long>(shown.lines.size());
  long& scroll = whole ? readingTop_ : previewScroll_;
  // The preview's scroll counts from two lines above the first match, the reading position from
  // the start of the text.
  const long base = whole ? 0 : (shown.first > 2 ? static_cast<long>(shown.first) - 2 : 0);
  // Scrolled no further than the first line or the last screen.
  const long last = std::max(count - static_cast<long>(lines), 0L);
  const long top = std::clamp(base + scroll, 0L, last);
  // Written back so that extra scrolling does not pile up: with 50 lines, 11 shown, base 18 and
  // scroll 30, top is held at 39 and scroll becomes 21, so the next step up shows at once.
  scroll = top - base;
  for (std::size_t r = 0; r < lines; ++r) {
    const std::size_t line = static_cast<std::size_t>(top) + r;
    if (line >= shown.lines.size()) {
      rows.emplace_back();
      continue;
    }
    Row row = plain(cell(shown.lines[line]), w, shown.found ? 0 : terminal::kDim);
    mark(row, words_);
    rows.push_back(std::move(row));
  }
}

void Finder::listRows(std::vector<Row>& rows, std::size_t height, int width) {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  // The list's lines: an item each, and the heading of the texts.
  constexpr std::size_t kHeading = static_cast<std::size_t>(-1);
  std::vector<std::size_t> lines;
  for (std::size_t i = 0; i < names_.best.size(); ++i) lines.push_back(i);
  if (!texts_.empty() || searching_) lines.push_back(kHeading);
  for (std::size_t i = 0; i < texts_.size(); ++i) lines.push_back(names_.best.size() + i);
  std::vector<Row> out;
  if (searched_.words.empty()) {
    out.push_back(plain("Type a name, or words of the texts:", w, terminal::kDim));
    out.push_back(plain("names come first, then the entries whose text holds every word.", w,
                        terminal::kDim));
  } else if (lines.empty()) {
    out.push_back(plain("nothing matches", w, terminal::kDim));
  }
  if (!out.empty()) {
    // Cut first, then filled up, so that the message gives exactly height rows even where it has
    // more lines than that.
    out.resize(std::min(out.size(), height));
    out.resize(height);
    rows.insert(rows.end(), out.begin(), out.end());
    return;
  }
  if (selection_ >= itemCount()) selection_ = itemCount() == 0 ? 0 : itemCount() - 1;
  // While only the heading stands, no item is found and this is the number of lines; the last
  // limit on listTop_ below then gives 0.
  const std::size_t selectedLine =
      static_cast<std::size_t>(std::find(lines.begin(), lines.end(), selection_) - lines.begin());
  if (selectedLine < listTop_) listTop_ = selectedLine;
  // The heading stays in sight above the first text selected.
  if (selectedLine > 0 && lines[selectedLine - 1] == kHeading && selectedLine - 1 < listTop_)
    listTop_ = selectedLine - 1;
  if (selectedLine >= listTop_ + height) listTop_ = selectedLine + 1 - height;
  listTop_ = std::min(listTop_, lines.size() > height ? lines.size() - height : 0);
  const std::size_t end = std::min(lines.size(), listTop_ + height);
  std::size_t column = 0;
  for (std::size_t l = listTop_; l < end; ++l) {
    if (lines[l] != kHeading)
      column = std::max(column, columnsOf(cell(store::shownAsCharacters(itemAt(lines[l])))));
  }
  // The column follows the names in view, up to 32 and three fifths of the width: at width 40 it
  // is at most 24, and longer names push their own summary to the right.
  column = std::min({column, kNameColumns, w * 3 / 5});
  for (std::size_t l = listTop_; l < end; ++l) {
    if (lines[l] == kHeading) {
      rows.push_back(
          plain(searching_ ? "in the texts: searching..." : "in the texts:", w, terminal::kDim));
      continue;
    }
    const std::size_t item = lines[l];
    Row row{cell(store::shownAsCharacters(itemAt(item))), {}};
    const std::string summary = summaryAt(item);
    if (!summary.empty()) {
      const std::size_t used = columnsOf(row.text);
      row.text.append(std::max(used, column) + 2 - used, ' ');
      const std::size_t from = row.text.size();
      row.text.append(cell(summary));
      row.text = fitted(std::move(row.text), w);
      // When the cut leaves nothing of the summary, a span from here would begin at or beyond the
      // row's end, so none is added.
      if (row.text.size() > from) row.styles.push_back({from, row.text.size(), terminal::kDim});
    } else {
      row.text = fitted(std::move(row.text), w);
    }
    if (item == selection_) {
      padTo(row, w);
      row.styles.push_back({0, row.text.size(), terminal::kReverse});
    }
    rows.push_back(std::move(row));
  }
  rows.resize(rows.size() + (height - (end - listTop_)));
}

Row Finder::statusRow(int width) const {
  std::string text;
  if (!searched_.words.empty()) {
    text = counted(names_.count, "name", "names") + ", ";
    if (search_.textFailure()) {
      text += "the texts: " + *search_.textFailure();
    } else {
      text += searching_ ? "searching the texts" : std::to_string(textCount_) + " in the texts";
    }
  }
  if (!searched_.modules.empty()) text += ", only modules holding " + cell(searched_.modules);
  if (!note_.empty()) text = cell(note_);
  const std::string keys = "Enter: page  Ctrl-Y: print  Esc: quit";
  const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
  // The keys are shown only with three blanks or more before them. They take 37 columns, so at
  // width 80 the text may take up to 40.
  if (columnsOf(text) + 3 + columnsOf(keys) <= w) {
    text.append(w - columnsOf(text) - columnsOf(keys), ' ');
    text += keys;
  }
  return plain(text, w, terminal::kDim);
}

Row Finder::promptRow(int width, int& cursorColumn) const {
  const std::size_t w = static_cast<std::size_t>(std::max(width, 3));
  // The query from where the cursor still shows, within the width: the
  // characters before the cursor taken back one by one while they fit, so
  // that a pasted query of any length costs the width alone.
  std::size_t from = cursor_, used = 0;
  while (from > 0) {
    std::size_t start = from - 1;
    while (start > 0 && (static_cast<unsigned char>(query_[start]) & 0xc0) == 0x80) --start;
    const std::size_t columns = columnsOf(cell(query_.substr(start, from - start)));
    // Strictly less than the width, so that the cursor's own column stays inside the row: at width
    // 20 the characters before it may take 17 columns, which puts it in column 19 at most.
    if (2 + used + columns >= w) break;
    used += columns;
    from = start;
  }
  cursorColumn = static_cast<int>(2 + used);
  Row row = plain("> " + cell(query_.substr(from)), w);
  row.styles.push_back({0, 1, terminal::kBold});
  return row;
}

Frame Finder::frame(Size size) {
  Frame frame;
  const int columns = size.columns, height = size.rows;
  if (columns < 20 || height < 5) {
    frame.rows.push_back(
        plain("The window is too small.", static_cast<std::size_t>(std::max(columns, 0))));
    frame.rows.resize(static_cast<std::size_t>(std::max(height, 1)));
    return frame;
  }
  const std::size_t body = static_cast<std::size_t>(height - 2);
  if (reading_) {
    // Has to come before readingTop_ is used below: only after this call is it within the text,
    // and a negative value would turn huge in the cast.
    previewRows(frame.rows, body + 1, columns, true);
    const std::size_t count = preview().lines.size();
    const std::size_t first = std::min(static_cast<std::size_t>(readingTop_) + 1, count);
    const std::size_t last = std::min(static_cast<std::size_t>(readingTop_) + body, count);
    const std::string where = "lines " + std::to_string(first) + "-" + std::to_string(last) +
                              " of " + std::to_string(count) +
                              "  Up, Down, Page Up, Page Down  q or Esc: back";
    // Why the pager did not show it, where it failed, until the next key.
    frame.rows.push_back(plain(note_.empty() ? where : cell(note_),
                               static_cast<std::size_t>(columns), terminal::kDim));
    frame.cursorRow = height - 1;
    return frame;
  }
  frame.rows.push_back(promptRow(columns, frame.cursorColumn));
  const std::size_t list = listHeight(size);
  if (columns >= kWideColumns) {
    // At 100 columns the list gets 40, the separator 1 and the preview 59. Both sides are filled
    // to body rows, which the loop below relies on when it indexes them.
    const int listWidth = columns * 2 / 5, previewWidth = columns - listWidth - 1;
    std::vector<Row> left, right;
    listRows(left, list, listWidth);
    previewRows(right, body, previewWidth);
    for (std::size_t r = 0; r < body; ++r) {
      Row row = left[r];
      padTo(row, static_cast<std::size_t>(listWidth));
      row.text += kSeparator;
      // Styles are in bytes of their row's text, so the preview's spans move by the bytes already
      // there, not by columns.
      const std::size_t offset = row.text.size();
      row.text += right[r].text;
      for (const Styled& s : right[r].styles)
        row.styles.push_back({s.begin + offset, s.end + offset, s.style});
      frame.rows.push_back(std::move(row));
    }
  } else {
    listRows(frame.rows, list, columns);
    if (list < body) {
      std::string rule = "--- ";
      if (std::optional<EntrySpec> spec = selected())
        rule = "-- " + cell(store::shownAsCharacters(*spec)) + " ";
      while (columnsOf(rule) < static_cast<std::size_t>(columns)) rule += "-";
      frame.rows.push_back(plain(rule, static_cast<std::size_t>(columns), terminal::kDim));
      std::vector<Row> below;
      // At 24 rows by 80 columns this asks for 12 rows; the first is dropped and the rule has
      // taken its place, so list, rule and preview fill the 22 rows.
      previewRows(below, body - list, columns);
      // The preview's first row names the entry; the rule above does here.
      below.erase(below.begin());
      frame.rows.insert(frame.rows.end(), below.begin(), below.end());
    }
  }
  frame.rows.push_back(statusRow(columns));
  frame.cursorRow = 0;
  return frame;
}

}  // namespace quibbet::cli::finder
