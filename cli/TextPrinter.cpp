// --format=text, the default: the forms people read.
#include <algorithm>

#include "base/DisplayText.h"
#include "cli/Printer.h"

namespace quibbet::Lookup {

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

  std::string results(const std::vector<EntrySpec>& specs) const override {
    std::string out;
    for (const EntrySpec& spec : specs) out.append(Store::shown(spec)).push_back('\n');
    return out;
  }

  // Each name alone, or on a terminal with its first matching line below.
  std::string matches(const std::vector<AproposHit>& hits,
                      DisplayText::Highlights& highlights) const override {
    std::string out;
    for (const AproposHit& hit : hits) {
      // On a terminal the name as characters, as its line below is: the
      // two show alike under any locale.
      out.append(style_.lines ? shownAsCharacters(hit.spec) : Store::shown(hit.spec));
      out.push_back('\n');
      if (!style_.lines) continue;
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
    for (const Finding& f : findings) out.append(Store::findingText(f)).push_back('\n');
    return out;
  }

  std::string site(const std::string& indexPage, std::size_t) const override {
    return indexPage + "\n";
  }

  std::optional<std::string> help(std::string_view text) const override {
    return std::string(text);
  }

 private:
  PrintStyle style_;
};

}  // namespace

// Named in the table of formats (Printer.cpp).
std::unique_ptr<Printer> makeTextPrinter(const PrintStyle& style) {
  return std::make_unique<TextPrinter>(style);
}

}  // namespace quibbet::Lookup
