// --format=text, the default: the forms people read.
#include <algorithm>

#include "base/DisplayText.h"
#include "cli/Printer.h"

namespace quibbet::cli {

namespace {

// The line as UTF-8, its own indentation taken away, and where the words
// stand in it.
struct ShownLine {
  std::string text;
  DisplayText::Highlights spans;
};

ShownLine shownLine(const AproposHit& hit) {
  const std::string utf8 = DisplayText::linesToUtf8(hit.line);
  const std::size_t start = std::min(utf8.find_first_not_of(" \t"), utf8.size());
  ShownLine shown{utf8.substr(start), {}};
  for (const DisplayText::Span& s : hit.spans) {
    const std::size_t begin = std::max(s.begin, start), end = std::max(s.end, start);
    if (end > begin) shown.spans.push_back({begin - start, end - start});
  }
  return shown;
}

class TextPrinter final : public Printer {
 public:
  explicit TextPrinter(const PrintStyle& style) : style_(style) {}

  std::string names(const std::vector<std::string>& names) const override {
    return layOut(style_.list, names);
  }

  bool summaries() const override { return style_.lines; }

  std::string moduleHeading(std::string_view summary) const override {
    if (!style_.lines || summary.empty()) return "";
    const std::string text = DisplayText::linesToUtf8(summary);
    return text.substr(0, DisplayText::columnsCut(text, style_.columns)) + "\n\n";
  }

  // In a pipe the names alone; on a terminal, as characters, each with its
  // summary beside it in a column, cut to the width.
  std::string results(const std::vector<EntrySpec>& specs,
                      const std::vector<std::string>& summaries) const override {
    std::string out;
    if (!style_.lines) {
      for (const EntrySpec& spec : specs) out.append(store::shown(spec)).push_back('\n');
      return out;
    }
    std::vector<std::string> shown;
    std::size_t column = 0;
    for (const EntrySpec& spec : specs) {
      shown.push_back(shownAsCharacters(spec));
      column = std::max(column, DisplayText::columnsOf(shown.back()));
    }
    column = std::min(column, kNameColumns);
    for (std::size_t i = 0; i < specs.size(); ++i) {
      out.append(withSummary(shown[i], summaries[i], column)).push_back('\n');
    }
    return out;
  }

  // Each name alone, or on a terminal with its first matching line below.
  std::string matches(const std::vector<AproposHit>& hits,
                      DisplayText::Highlights& highlights) const override {
    std::string out;
    for (const AproposHit& hit : hits) {
      // On a terminal the name as characters, as its line below is: the
      // two show alike under any locale.
      if (!style_.lines) {
        out.append(store::shown(hit.spec)).push_back('\n');
        continue;
      }
      // The summary beside the name, unless the line below is the summary.
      const std::string_view stored(hit.line);
      const std::size_t first = std::min(stored.find_first_not_of(" \t"), stored.size());
      const std::string_view trimmed =
          stored.substr(first, stored.find_last_not_of(" \t") + 1 - first);
      out.append(
          withSummary(shownAsCharacters(hit.spec), trimmed == hit.summary ? "" : hit.summary, 0));
      out.push_back('\n');
      const ShownLine line = shownLine(hit);
      out.append("    ");
      for (const DisplayText::Span& s : line.spans) {
        if (style_.highlight) highlights.push_back({out.size() + s.begin, out.size() + s.end});
      }
      out.append(line.text).push_back('\n');
    }
    return out;
  }

  std::string entry(const EntrySpec&, std::string_view text) const override {
    return std::string(text);
  }

  std::string findings(const std::vector<Finding>& findings) const override {
    std::string out;
    for (const Finding& f : findings) out.append(store::findingText(f)).push_back('\n');
    return out;
  }

  std::string site(const std::string& indexPage, std::size_t) const override {
    return indexPage + "\n";
  }

  std::optional<std::string> help(std::string_view text) const override {
    return std::string(text);
  }

 private:
  // Names wider than this leave the column of summaries ragged.
  static constexpr std::size_t kNameColumns = 32;

  // The name, then two blanks and the summary from `column` on, the whole
  // within the terminal's width.
  std::string withSummary(std::string name, std::string_view summary, std::size_t column) const {
    if (summary.empty()) return name;
    const std::size_t used = DisplayText::columnsOf(name);
    const std::size_t start = std::max(used, column) + 2;
    if (start >= style_.columns) return name;
    const std::string text = DisplayText::linesToUtf8(summary);
    name.append(start - used, ' ');
    return name.append(text, 0, DisplayText::columnsCut(text, style_.columns - start));
  }

  PrintStyle style_;
};

}  // namespace

// Named in the table of formats (Printer.cpp).
std::unique_ptr<Printer> makeTextPrinter(const PrintStyle& style) {
  return std::make_unique<TextPrinter>(style);
}

}  // namespace quibbet::cli
