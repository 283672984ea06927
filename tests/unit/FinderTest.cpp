// The finder of quibbet-lookup -i: its keys decoded from a terminal's
// bytes, its frames drawn, and the finder itself over the in-memory
// platform, model and program, driven key by key through the double.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/DisplayText.h"
#include "cli/Lookup.h"
#include "cli/finder/Finder.h"
#include "cli/terminal/Keys.h"
#include "cli/terminal/Screen.h"
#include "store/QuibbetDatabase.h"
#include "store/StoreView.h"
#include "support/FakePlatform.h"

namespace quibbet::cli {
namespace {

using QuibbetDatabase::Entry;
using QuibbetDatabase::EntrySpec;
using terminal::Frame;
using terminal::Key;
using terminal::KeyDecoder;
using terminal::KeyPress;
using terminal::Row;
using testing::FakePlatform;

// The string may hold more than one character; a test below hands over 5000 letters in a single
// press.
KeyPress text(std::string t) { return {Key::Text, std::move(t)}; }
KeyPress key(Key k) { return {k, ""}; }

// Every key the bytes make, the rest flushed as a pause in the typing would.
std::vector<KeyPress> decoded(const std::vector<std::string>& feeds) {
  KeyDecoder decoder;
  std::vector<KeyPress> keys;
  for (const std::string& bytes : feeds) {
    // Keys are drained after each feed, so next() must hold back a character or sequence that is
    // still incomplete. The flush after the last feed settles what is left, which is how a lone
    // ESC becomes Escape.
    decoder.feed(bytes);
    while (std::optional<KeyPress> k = decoder.next()) keys.push_back(*k);
  }
  while (std::optional<KeyPress> k = decoder.flush()) keys.push_back(*k);
  return keys;
}

TEST(FinderKeys, BytesOfTerminalsBecomeKeys) {
  struct Case {
    const char* label;
    std::vector<std::string> feeds;
    std::vector<KeyPress> keys;
  };
  // ESC before a sequence stands for Alt, so "\x1b\x1b[B" is one ScrollDown, not Escape and Down.
  // An unknown sequence is swallowed whole as Other; otherwise its letters would end up in the
  // query, as the "x" of "\x1bxq" would.
  const Case cases[] = {
      {"ASCII and UTF-8",
       {"a\xc3\xa9\xe6\x97\xa5"},
       {text("a"), text("\xc3\xa9"), text("\xe6\x97\xa5")}},
      {"a character cut between reads", {"\xe6\x97", "\xa5"}, {text("\xe6\x97\xa5")}},
      {"a byte no UTF-8 holds is Latin-1", {"\xe9x"}, {text("\xc3\xa9"), text("x")}},
      {"controls",
       {"\r\x7f\x08\x03\x15\x17\x19\x10\x0e\x01\x05"},
       {key(Key::Enter), key(Key::Backspace), key(Key::Backspace), key(Key::Interrupt),
        key(Key::KillLine), key(Key::KillWord), key(Key::Yank), key(Key::Up), key(Key::Down),
        key(Key::Home), key(Key::End)}},
      {"cursor keys, CSI and application mode",
       {"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOH\x1b[F"},
       {key(Key::Up), key(Key::Down), key(Key::Right), key(Key::Left), key(Key::Up), key(Key::Home),
        key(Key::End)}},
      {"Shift, Alt and rxvt's Shift scroll the preview",
       {"\x1b[1;2A\x1b[1;3B\x1b[a\x1b\x1b[B"},
       {key(Key::ScrollUp), key(Key::ScrollDown), key(Key::ScrollUp), key(Key::ScrollDown)}},
      {"pages, Home, End and Delete by number",
       {"\x1b[5~\x1b[6~\x1b[1~\x1b[4~\x1b[3~\x1b[7~\x1b[8~"},
       {key(Key::PageUp), key(Key::PageDown), key(Key::Home), key(Key::End), key(Key::Delete),
        key(Key::Home), key(Key::End)}},
      {"a sequence cut between reads", {"\x1b[", "1;2", "A"}, {key(Key::ScrollUp)}},
      {"ESC alone is Escape once no more comes", {"\x1b"}, {key(Key::Escape)}},
      {"unknown sequences and Alt with a letter mean nothing",
       {"\x1b[99z\x1bxq"},
       {key(Key::Other), key(Key::Other), text("q")}},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.feeds), c.keys) << c.label;
}

TEST(FinderScreen, OnlyChangedRowsAreWrittenInTheirStyles) {
  // A frame is its rows, then the cursor's row and column, both counted from 0. The second frame
  // starts as a copy so that just row 1 and the cursor column differ.
  Frame first{{{"one", {}}, {"two", {}}}, 0, 3};
  Frame second = first;
  // Styles cover byte ranges, the end excluded, and may overlap. Here t is byte 0, w byte 1 and
  // the two-byte letter bytes 2 and 3, so w lies in both ranges and must come out reversed and
  // marked at once.
  second.rows[1] = {"tw\xc3\xb6", {{0, 2, terminal::kReverse}, {1, 4, terminal::kMark}}};
  second.cursorColumn = 1;
  const std::string whole = terminal::drawing(nullptr, first, true);
  EXPECT_NE(whole.find("\x1b[1;1H\x1b[2Kone"), std::string::npos) << whole;
  EXPECT_NE(whole.find("\x1b[2;1H\x1b[2Ktwo"), std::string::npos) << whole;
  const std::string change = terminal::drawing(&first, second, true);
  // The cursor is hidden while the row is cleared and rewritten, then placed and shown again.
  // Terminals count from 1, so row 1 becomes "2;1H" and cursor column 1 becomes "1;2H". Row 0 is
  // unchanged and does not appear.
  EXPECT_EQ(change,
            "\x1b[?25l\x1b[2;1H\x1b[2K\x1b[0;7mt\x1b[0;7;1;31mw\x1b[0;1;31m\xc3\xb6\x1b[0m\x1b[1;"
            "2H\x1b[?25h");
  // Without colour a mark is bold and underlined.
  EXPECT_NE(terminal::drawing(&first, second, false).find("\x1b[0;1;4m"), std::string::npos);
  // Equal frames write no row, but the cursor is still placed.
  EXPECT_EQ(terminal::drawing(&second, second, true), "\x1b[?25l\x1b[1;2H\x1b[?25h");
}

// A small store: names to find, texts to find, wide and combining
// characters, a control character in a text.
void seed(FakePlatform& fake) {
  fake.environment["QUIBBET_DATADIR"] = "db";
  fake.environment["QUIBBET_THREADS"] = "1";
  // Later counts rest on these entries: "dumps" is the name of two and stands in the text of all
  // five, hence "2 names, 5 in the texts". A new entry holding the word changes those
  // expectations.
  const std::vector<Entry> entries{
      {{"json", "dumps"}, "dumps(obj)\n    Serialize obj to a JSON formatted str.\n"},
      {{"json", "loads"}, "loads(s)\n    Deserialize s, the dumps of a JSON document.\n"},
      {{"pickle", "dumps"}, "dumps(obj)\n    Return the pickled representation as bytes.\n"},
      {{"wide", "\xe6\x97\xa5\xe6\x9c\xac"},
       "\xe6\x97\xa5\xe6\x9c\xac\n    "
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6\x96\x87\xe7\xab\xa0"
       "\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe6"
       "\x96\x87\xe7"
       "\xab\xa0\xe3\x81\xa7\xe3\x81\x99\xe3\x80\x82 caf\x65\xcc\x81 dumps\n"},
      {{"odd", "bell"}, "bell\n    rings \x07 a dumps bell\n"},
  };
  for (const Entry& e : entries) QuibbetDatabase::putEntry("db", e);
  QuibbetDatabase::putIndex("db", entries);
}

// The finder over the store, each row of its frame as text.
struct Model {
  // The order of the members matters. Each of the later ones is built from the one before it, and
  // destruction runs backwards, so the finder goes first and the platform last. The optionals let
  // the constructor fill the store before it is opened.
  FakePlatform fake;
  std::optional<store::StoreView> store;
  std::optional<finder::FinderSearch> search;
  std::optional<finder::Finder> finder;
  terminal::Size size{120, 16};

  explicit Model(std::string query = "") {
    seed(fake);
    store.emplace("db");
    search.emplace(*store, 1);
    finder.emplace(*search, std::move(query));
    settle();
  }
  // Brings the finder to rest: refresh for the present query, wait for the search of the texts,
  // then take its results in. Without the wait a test would see a list that depends on timing.
  void settle() {
    finder->refresh();
    search->waitForTexts();
    finder->takeTexts();
  }
  // Returns what the last key asked for, None for an empty list, and settles once after all the
  // keys rather than between them.
  finder::Finder::Action press(const std::vector<KeyPress>& keys) {
    finder::Finder::Action action = finder::Finder::Action::None;
    for (const KeyPress& k : keys) action = finder->press(k, size);
    settle();
    return action;
  }
  // Sends one press per byte, so it suits ASCII alone; a longer character has to go through press
  // with text().
  void type(const std::string& typed) {
    for (char c : typed) finder->press(text(std::string(1, c)), size);
    settle();
  }
  // The frame is made anew for the current size at each call, so a test can change size and ask
  // again without settling.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const Row& row : finder->frame(size).rows) out.push_back(row.text);
    return out;
  }
  std::string screen() {
    std::string out;
    for (const std::string& row : rows()) out += row + "\n";
    return out;
  }
};

// Searching backwards from position 0 can match nowhere but at the start, so this is a prefix test
// that does not scan the whole row.
bool starts(const std::string& row, const std::string& prefix) { return row.rfind(prefix, 0) == 0; }

TEST(Finder, TypingFindsNamesThenTextsWithThePreviewBeside) {
  Model m;
  m.type("dumps");
  const std::vector<std::string> rows = m.rows();
  ASSERT_EQ(rows.size(), 16u);
  // Row 0 is the query line and the last row the status. Between them stand the names, a heading,
  // and then the entries found by their text.
  EXPECT_EQ(rows[0].substr(0, 7), "> dumps");
  EXPECT_TRUE(starts(rows[1], "json.dumps")) << m.screen();
  EXPECT_TRUE(starts(rows[2], "pickle.dumps")) << m.screen();
  EXPECT_TRUE(starts(rows[3], "in the texts:")) << m.screen();
  // The preview, beside the list: the entry's name, then its text.
  const std::string preview = rows[1].substr(rows[1].find("|") + std::string("|").size());
  EXPECT_EQ(preview, "json.dumps");
  EXPECT_NE(rows[2].find("dumps(obj)"), std::string::npos) << m.screen();
  EXPECT_TRUE(starts(rows.back(), "2 names, 5 in the texts")) << m.screen();
  EXPECT_EQ(m.finder->selected()->specFunction, "dumps");

  // Down selects the next, and the preview follows.
  m.press({key(Key::Down)});
  EXPECT_EQ(m.finder->selected()->specModule, "pickle");
  EXPECT_NE(m.rows()[1].find("|pickle.dumps"), std::string::npos) << m.screen();
  EXPECT_NE(m.screen().find("pickled representation"), std::string::npos);
  // Past the names, the texts; no further than the last.
  m.press(std::vector<KeyPress>(20, key(Key::Down)));
  // Twenty presses are more than the two names and five texts in the list, so the selection now
  // rests on the last entry, and the two further keys must leave it there.
  const EntrySpec last = *m.finder->selected();
  m.press({key(Key::Down), key(Key::PageDown)});
  EXPECT_EQ(*m.finder->selected(), last);
  // Guards the check above: had Down stopped at the end of the names, the selection would still be
  // pickle.dumps and would not have moved either.
  EXPECT_NE(last, (EntrySpec{"pickle", "dumps"}));
  m.press({key(Key::Up), key(Key::PageUp)});
  EXPECT_EQ(m.finder->selected()->specModule, "json");
}

TEST(Finder, ANarrowScreenShowsThePreviewBelowAndEveryRowFits) {
  Model m;
  m.type("dumps");
  // At these widths the preview goes below the list under a "-- " rule, so no row may hold the "|"
  // of the wide layout. Widths are compared in display columns, not bytes.
  for (const int columns : {60, 40, 24}) {
    m.size = {columns, 20};
    const std::vector<std::string> rows = m.rows();
    ASSERT_EQ(rows.size(), 20u);
    for (const std::string& row : rows) {
      EXPECT_LE(DisplayText::columnsOf(row), static_cast<std::size_t>(columns))
          << columns << ": " << row;
      EXPECT_EQ(row.find("|"), std::string::npos) << columns;
    }
    // The rule is searched for because its row depends on how much room the list gets. The
    // assertion after it matters, as the row past the rule is read next.
    const auto rule = std::find_if(rows.begin(), rows.end(),
                                   [](const std::string& r) { return starts(r, "-- json.dumps"); });
    ASSERT_NE(rule, rows.end()) << m.screen();
    EXPECT_TRUE(starts(*(rule + 1), "dumps(obj)")) << m.screen();
  }
  // Too small for list and preview, the screen shows a message instead, cut to the width: "The
  // window" is just ten columns.
  m.size = {10, 3};
  EXPECT_EQ(m.rows()[0], "The window");
}

TEST(Finder, WideAndCombiningCharactersAreMeasuredAsTheReaderMeasures) {
  Model m("\xe6\x97\xa5");  // 日
  const std::vector<std::string> rows = m.rows();
  EXPECT_TRUE(starts(rows[1], "wide.\xe6\x97\xa5\xe6\x9c\xac")) << m.screen();
  // Wide characters take two columns, so at an odd width the cut can fall in the middle of one.
  // The row must then end before that character: too long fails the first check, half a character
  // the second.
  for (const int columns : {120, 61, 31}) {
    m.size = {columns, 12};
    for (const std::string& row : m.rows()) {
      EXPECT_LE(DisplayText::columnsOf(row), static_cast<std::size_t>(columns)) << row;
      EXPECT_TRUE(DisplayText::isValidUtf8(row)) << "cut inside a character: " << row;
    }
  }
  // A control character of a text is shown, never sent.
  Model bell("rings");
  // Byte 7 is shown as a caret and the character 64 places up, which is G. Sent raw, it would ring
  // the terminal's bell.
  EXPECT_NE(bell.screen().find("rings ^G a"), std::string::npos) << bell.screen();
  EXPECT_EQ(bell.screen().find('\x07'), std::string::npos);
}

TEST(Finder, EditingKeysChangeTheQueryAtTheCursor) {
  struct Case {
    const char* label;
    std::vector<KeyPress> keys;
    std::string query;
    int cursorColumn;
  };
  // The column counts display columns and includes the two of the "> " prompt. Three one-column
  // letters put the cursor at 5, although the middle one has two bytes; Ctrl-U between a and b
  // leaves "b" with the cursor at 2, right after the prompt.
  const Case cases[] = {
      {"typed",
       {text("a"), text("\xc3\xa9"), text("b")},
       "a\xc3\xa9"
       "b",
       5},
      {"Backspace takes a whole character",
       {text("a"), text("\xe6\x97\xa5"), key(Key::Backspace)},
       "a",
       3},
      {"Left and insert", {text("a"), text("c"), key(Key::Left), text("b")}, "abc", 4},
      {"Home, Delete, End",
       {text("x"), text("a"), key(Key::Home), key(Key::Delete), key(Key::End), text("b")},
       "ab",
       4},
      {"Ctrl-U takes what stands before the cursor",
       {text("a"), text("b"), key(Key::Left), key(Key::KillLine)},
       "b",
       2},
      {"Ctrl-W takes the word before, and the blanks after it",
       {text("j"), text(" "), text("d"), text("u"), text(" "), key(Key::KillWord)},
       "j ",
       4},
      {"Right stops at the end", {text("a"), key(Key::Right), key(Key::Right), text("b")}, "ab", 4},
  };
  for (const Case& c : cases) {
    Model m;
    m.press(c.keys);
    EXPECT_EQ(m.finder->query(), c.query) << c.label;
    EXPECT_EQ(m.finder->frame(m.size).cursorColumn, c.cursorColumn) << c.label;
  }
  // A query longer than the line shows its end, the cursor in sight.
  Model m;
  m.size = {40, 10};
  m.press({text(std::string(5000, 'a') + "\xe6\x97\xa5z")});
  const Frame frame = m.finder->frame(m.size);
  // Column 39 is the last of 40, counted from 0. The four bytes compared below are the three of
  // the wide character and the one of "z", so the end of the query is what stays in view.
  EXPECT_EQ(frame.cursorColumn, 39);
  EXPECT_LE(DisplayText::columnsOf(frame.rows[0].text), 40u);
  EXPECT_EQ(frame.rows[0].text.substr(frame.rows[0].text.size() - 4), "\xe6\x97\xa5z");
}

TEST(Finder, AModuleWordKeepsItsModulesAndTheStatusSaysSo) {
  // The "m:" word narrows the modules to those holding "pick" and is not itself searched for, so
  // "dumps" now finds one name and one text. The status uses the singular for one and the plural
  // for none.
  Model m("m:pick dumps");
  const std::vector<std::string> rows = m.rows();
  EXPECT_TRUE(starts(rows[1], "pickle.dumps")) << m.screen();
  EXPECT_TRUE(starts(rows.back(), "1 name, 1 in the texts, only modules holding pick"))
      << rows.back();
  Model none("zzzz");
  EXPECT_TRUE(starts(none.rows()[1], "nothing matches")) << none.screen();
  EXPECT_TRUE(starts(none.rows().back(), "0 names, 0 in the texts"));
}

TEST(Finder, ThePreviewStartsAtTheFirstWordFoundAndScrolls) {
  FakePlatform fake;
  fake.environment["QUIBBET_DATADIR"] = "db";
  std::string text = "long\n";
  for (int i = 0; i < 40; ++i) text += "    line " + std::to_string(i) + "\n";
  text += "    the needle is here\n";
  for (int i = 0; i < 20; ++i) text += "    after " + std::to_string(i) + "\n";
  const std::vector<Entry> entries{{{"Big", "long"}, text}};
  QuibbetDatabase::putEntry("db", entries[0]);
  QuibbetDatabase::putIndex("db", entries);
  store::StoreView store("db");
  finder::FinderSearch search(store, 1);
  finder::Finder f(search, "needle");
  f.refresh();
  search.waitForTexts();
  f.takeTexts();
  // Takes a row number of the whole screen. Row 1 of the preview holds the entry's name, so at 12
  // rows the text has rows 2 to 10, nine lines.
  auto previewRow = [&](std::size_t r) {
    const std::string row = f.frame({120, 12}).rows[r].text;
    return row.substr(row.find("|") + std::string("|").size());
  };
  // Two lines above the one that holds the word, which is marked.
  EXPECT_EQ(previewRow(2), "    line 38");
  EXPECT_EQ(previewRow(4), "    the needle is here");
  const Frame frame = f.frame({120, 12});
  // Looks for a mark anywhere in the row and leaves its place open, since the offsets also depend
  // on the width of the list to the left.
  EXPECT_TRUE(std::any_of(frame.rows[4].styles.begin(), frame.rows[4].styles.end(),
                          [](const terminal::Styled& s) { return s.style == terminal::kMark; }));
  f.press(key(Key::ScrollUp), {120, 12});
  EXPECT_EQ(previewRow(2), "    line 37");
  // Never past the first line or the last screen.
  for (int i = 0; i < 60; ++i) f.press(key(Key::ScrollUp), {120, 12});
  EXPECT_EQ(previewRow(2), "long");
  for (int i = 0; i < 80; ++i) f.press(key(Key::ScrollDown), {120, 12});
  EXPECT_EQ(previewRow(10), "    after 19");
  // One step up must show at once. If the 80 steps down had been counted past the last screen,
  // this press would merely work off the surplus and the row would not change.
  f.press(key(Key::ScrollUp), {120, 12});
  EXPECT_EQ(previewRow(10), "    after 18");
}

// The program: lookupMain with -i over the double's terminal.
struct Program {
  FakePlatform fake;
  // The double has a terminal just when this pointer is set; the usage test below leaves it out to
  // play a redirected input.
  Program() {
    seed(fake);
    fake.terminal = std::make_shared<FakePlatform::FakeTerminal>();
  }
  // Each string typed in one read; "" is a pause in the typing.
  int run(const std::vector<std::string>& typed, std::vector<std::string> args = {"-i"}) {
    // The flag beside the bytes says whether the read reports a resize. When the list runs out the
    // double fails with "no more keys", so a run has to end in a key that leaves the finder,
    // unless that failure is wanted.
    for (const std::string& bytes : typed) fake.terminal->typed.push_back({bytes, false});
    return lookupMain("quibbet-lookup", args);
  }
};

TEST(FinderProgram, WithoutATerminalItIsAUsageError) {
  {
    FakePlatform fake;
    seed(fake);
    EXPECT_EQ(lookupMain("quibbet-lookup", {"-i"}), 2);
    EXPECT_EQ(fake.standardError,
              "quibbet-lookup: --interactive needs a terminal: standard input is not a terminal\n"
              "Try 'quibbet-lookup --help'.\n");
  }
  {
    Program p;
    p.fake.environment["TERM"] = "dumb";
    EXPECT_EQ(p.run({}), 2);
    // The refusal has to come before the terminal is taken over, or the message would land on the
    // finder's screen.
    EXPECT_EQ(p.fake.terminal->takenOver, 0);
  }
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case refused[] = {
      {{"-i", "-k", "x"}, "--interactive takes no other form"},
      {{"-i", "--format=json"}, "--interactive shows text only: --format=json"},
      {{"-i", "-n", "3"}, "--max-count needs --search or --apropos"},
  };
  for (const Case& c : refused) {
    Program p;
    EXPECT_EQ(p.run({}, c.args), 2) << c.message;
    EXPECT_EQ(p.fake.standardError,
              std::string("quibbet-lookup: ") + c.message + "\nTry 'quibbet-lookup --help'.\n");
  }
}

TEST(FinderProgram, CtrlYPrintsTheNameAndEveryEndRestoresTheTerminal) {
  {
    Program p;
    // The word arrives in two reads, and the pause comes before Down, which moves to the second
    // name. Ctrl-Y (byte 0x19) then ends with status 0 and prints that name.
    EXPECT_EQ(p.run({"dum", "ps", "", "\x1b[B", "\x19"}), 0);
    // The drawing goes to the terminal and not to standard output, which holds the chosen name
    // alone and so can be piped.
    EXPECT_EQ(p.fake.standardOutput, "pickle.dumps\n");
    EXPECT_EQ(p.fake.terminal->takenOver, 1);
    EXPECT_EQ(p.fake.terminal->givenBack, 1);
    const std::string& written = p.fake.terminal->written;
    EXPECT_EQ(written.rfind(terminal::kEnterScreen, 0), 0u);
    EXPECT_EQ(written.substr(written.size() - terminal::kLeaveScreen.size()),
              terminal::kLeaveScreen);
  }
  // Escape and Ctrl-C end with status 1, the words after -i the first query.
  for (const char* end : {"\x1b", "\x03"}) {
    Program p;
    EXPECT_EQ(p.run({end}, {"-i", "json", "dumps"}), 1);
    EXPECT_EQ(p.fake.standardOutput, "");
    EXPECT_EQ(p.fake.standardError, "");
    EXPECT_NE(p.fake.terminal->written.find(" json dumps"), std::string::npos);
    EXPECT_EQ(p.fake.terminal->givenBack, 1);
  }
  // A failure on the way (the terminal went away) gives it back too.
  Program lost;
  // The input ends without a key to leave by. Status 1 is the same as for Escape, but here
  // standard error says why.
  EXPECT_EQ(lost.run({"dumps"}), 1);
  EXPECT_EQ(lost.fake.terminal->givenBack, 1);
  EXPECT_NE(lost.fake.standardError.find("no more keys"), std::string::npos)
      << lost.fake.standardError;
}

TEST(FinderProgram, AResizeRedrawsAtTheNewSize) {
  Program p;
  p.fake.terminal->size = {120, 10};
  p.fake.terminal->sizeAfterResize = platform::TerminalSize{60, 20};
  // Set directly because run() cannot mark a read as a resize. The third entry is the one that
  // switches the double to 60 by 20.
  p.fake.terminal->typed = {
      {"dumps", false}, {"", false}, {"", true}, {"", false}, {"\x1b", false}};
  EXPECT_EQ(lookupMain("quibbet-lookup", {"-i"}), 1);
  EXPECT_EQ(p.fake.standardError, "");
  // Wide first, the preview beside; then narrow, the preview below its rule.
  const std::string& written = p.fake.terminal->written;
  // The rule belongs to the narrow layout, so its first appearance splits the output: "|" must
  // occur before it and not after.
  const std::size_t resized = written.find("-- json.dumps");
  ASSERT_NE(resized, std::string::npos);
  EXPECT_NE(written.substr(0, resized).find("|"), std::string::npos);
  EXPECT_EQ(written.substr(resized).find("|"), std::string::npos);
  // The narrow screen was drawn whole: its twentieth row too.
  EXPECT_NE(written.find("\x1b[20;1H", resized), std::string::npos);
}

TEST(FinderProgram, EnterPagesTheEntryAndComesBack) {
  {
    Program p;
    p.fake.fallbackPager = "less -FRX";
    EXPECT_EQ(p.run({"dumps", "", "\r", "\x1b"}), 1);
    EXPECT_EQ(p.fake.standardError, "");
    ASSERT_EQ(p.fake.paged.size(), 1u);
    // The F and X options are dropped. With F, less quits at once when the text fits one screen,
    // so this entry of two lines would flash by unread.
    EXPECT_EQ(p.fake.paged[0].first, "less -R");
    EXPECT_EQ(p.fake.paged[0].second, "dumps(obj)\n    Serialize obj to a JSON formatted str.\n");
    // The terminal is given back for the pager and taken again afterwards, then given back at the
    // end: two of each.
    EXPECT_EQ(p.fake.terminal->takenOver, 2);
    EXPECT_EQ(p.fake.terminal->givenBack, 2);
  }
  // A pager that fails: the finder says so and shows the entry itself.
  {
    Program p;
    p.fake.fallbackPager = "less -FRX";
    p.fake.pagerFailure = "exit status 1";
    // The first Escape closes the entry and the second ends the finder. The pauses let each ESC be
    // read as a key of its own rather than as the start of a sequence.
    EXPECT_EQ(p.run({"dumps", "", "\r", "", "\x1b", "", "\x1b"}), 1);
    EXPECT_EQ(p.fake.paged.size(), 1u);
    EXPECT_NE(p.fake.terminal->written.find("the pager 'less -R' failed (exit status 1)"),
              std::string::npos);
    EXPECT_EQ(p.fake.terminal->givenBack, 2);
  }
  // No pager: the finder shows the entry whole, until Escape.
  Program p;
  EXPECT_EQ(p.run({"dumps", "", "\r", "", "\x1b", "", "\x1b"}), 1);
  EXPECT_EQ(p.fake.standardError, "");
  EXPECT_TRUE(p.fake.paged.empty());
  const std::string& written = p.fake.terminal->written;
  EXPECT_NE(written.find("q or Esc: back"), std::string::npos);
  // The last drawing of the query line comes after the hint of the entry's view, so the finder was
  // drawn again once the view closed.
  EXPECT_GT(written.rfind("> dumps"), written.find("q or Esc: back")) << "back in the finder";
}

}  // namespace
}  // namespace quibbet::cli
