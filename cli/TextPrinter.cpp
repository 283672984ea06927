// --format=text, the default: the forms people read.
#include "base/DisplayText.h"
#include "cli/Printer.h"

namespace quibbet::Lookup {

namespace {

// The line as UTF-8 with the word between the highlight marks; the marks
// themselves, should the text hold them, made U+FFFD.
std::string highlighted(const Excerpt& e, bool highlight) {
  std::string utf8 = DisplayText::linesToUtf8(e.line);
  auto clean = [](std::string_view part) {
    std::string out;
    std::u32string chars;
    DisplayText::decodeLine(part, chars);
    for (char32_t c : chars) {
      DisplayText::appendUtf8(
          c == DisplayText::kHighlightOn || c == DisplayText::kHighlightOff ? 0xFFFD : c, out);
    }
    return out;
  };
  std::string out = clean(std::string_view(utf8).substr(0, e.begin));
  if (highlight) DisplayText::appendUtf8(DisplayText::kHighlightOn, out);
  out.append(clean(std::string_view(utf8).substr(e.begin, e.end - e.begin)));
  if (highlight) DisplayText::appendUtf8(DisplayText::kHighlightOff, out);
  out.append(clean(std::string_view(utf8).substr(e.end)));
  // Shown indented under its name, its own indentation taken away.
  const std::size_t start = out.find_first_not_of(" \t");
  return start == std::string::npos ? std::string() : out.substr(start);
}

class TextPrinter final : public Printer {
 public:
  explicit TextPrinter(const PrintStyle& style) : style_(style) {}

  std::string names(const std::vector<std::string>& names) const override {
    return layOut(style_.list, names);
  }

  std::string results(const std::vector<EntrySpec>& specs) const override {
    std::string out;
    for (const EntrySpec& spec : specs) out.append(QuibbetDatabase::show(spec)).push_back('\n');
    return out;
  }

  // Each name alone, or on a terminal with its first matching line below.
  std::string matches(const std::vector<AproposHit>& hits) const override {
    std::string out;
    for (const AproposHit& hit : hits) {
      out.append(QuibbetDatabase::show(hit.spec)).push_back('\n');
      if (style_.lines) {
        out.append("    ").append(highlighted(hit.excerpt, style_.highlight)).push_back('\n');
      }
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

std::unique_ptr<Printer> makeTextPrinter(const PrintStyle& style) {
  return std::make_unique<TextPrinter>(style);
}

}  // namespace quibbet::Lookup
