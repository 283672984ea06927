/*
 * Renders what the lookups found as text, JSON or tab-separated lines. listStyle settles how lists
 * of names are laid out, and a Renderer returns each result as one complete string without writing
 * it anywhere. For JSON, bytes from the store are first decoded to UTF-8, while tab-separated
 * fields keep their bytes apart from four escaped characters. Packing, indented excerpts and
 * highlighting belong to the text format alone.
 */
#include "lookup/Output.h"

#include <nlohmann/json.hpp>

#include "platform/Platform.h"
#include "base/DisplayText.h"
#include "support/Utils.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;
using Json = nlohmann::ordered_json;

// Automatic packs when standard output has a terminal width and otherwise puts one item on a line.
// The width is the option's, else the terminal's, else that of COLUMNS, else 80.
ListStyle listStyle(const Options& options) {
  platform::Platform& host = platform::current();
  const std::optional<int> terminal = host.standardOutputWidth();
  ListStyle style{false, 80};
  if (options.layout == Layout::Packed) style.packed = true;
  if (options.layout == Layout::Automatic) style.packed = terminal.has_value();
  // layOut reads the width for packed lists alone, so there is no need to work it out here.
  if (!style.packed) return style;
  if (options.width) {
    style.width = *options.width;
  } else if (terminal) {
    style.width = *terminal;
  } else if (std::optional<std::string> columns = host.getEnv("COLUMNS")) {
    // A COLUMNS that does not parse, or is zero or negative, leaves the 80 in place.
    if (std::optional<std::int32_t> width = parseWhole(*columns); width && *width > 0)
      style.width = *width;
  }
  return style;
}

std::string layOut(const ListStyle& style, const std::vector<std::string>& words) {
  return style.packed ? Utils::packList(style.width, words) : oneItemPerLine(words);
}

std::string oneItemPerLine(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out.append(item).push_back('\n');
  return out;
}

// The backslash is escaped as well so that the result can be undone: a line break becomes one
// backslash and n, while a backslash followed by n in the text becomes two backslashes and n.
std::string tsvField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t') {
      out.append("\\t");
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c == '\\') {
      out.append("\\\\");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

// Decoded line by line: one Latin-1 line leaves the UTF-8 lines around it be.
Json text(std::string_view bytes) { return Json(DisplayText::linesToUtf8(bytes)); }

// dump throws on a string that is not valid UTF-8, so bytes from the store must pass through text
// first.
std::string document(const Json& json) { return json.dump() + "\n"; }

std::string tsvLine(std::initializer_list<std::string_view> fields) {
  std::string line;
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) line.push_back('\t');
    first = false;
    // With the fields escaped, a raw tab can only be a separator and a raw line break only the end
    // of the record.
    line.append(tsvField(field));
  }
  line.push_back('\n');
  return line;
}

}  // namespace

std::string Renderer::names(const std::vector<std::string>& names) const {
  if (format_ == Format::Text) return layOut(style_, names);
  if (format_ == Format::Json) {
    Json array = Json::array();
    for (const std::string& name : names) array.push_back(text(name));
    return document(array);
  }
  std::string out;
  for (const std::string& name : names) out.append(tsvField(name)).push_back('\n');
  return out;
}

// No specs give an empty array in JSON and an empty string in the other formats.
std::string Renderer::results(const std::vector<EntrySpec>& specs) const {
  std::string out;
  if (format_ == Format::Json) {
    Json array = Json::array();
    for (const EntrySpec& spec : specs) {
      array.push_back({{"module", text(spec.specModule)},
                       {"name", text(spec.specFunction)},
                       {"shown", text(QuibbetDatabase::show(spec))}});
    }
    return document(array);
  }
  for (const EntrySpec& spec : specs) {
    const std::string shown = QuibbetDatabase::show(spec);
    if (format_ == Format::Text) {
      out.append(shown).push_back('\n');
    } else {
      out.append(tsvLine({spec.specModule, spec.specFunction, shown}));
    }
  }
  return out;
}

namespace {

// The line as UTF-8 with the word between the highlight marks; the marks
// themselves, should the text hold them, made U+FFFD.
std::string highlighted(const Excerpt& e, bool highlight) {
  // The cuts below are made in this decoded copy, so begin and end must count its bytes, not those
  // of the undecoded line.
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
  // The line is cut before it is cleaned, because replacing a mark can change the length and shift
  // the offsets. The real marks are added after the cleaning, which would otherwise replace them
  // too.
  std::string out = clean(std::string_view(utf8).substr(0, e.begin));
  if (highlight) DisplayText::appendUtf8(DisplayText::kHighlightOn, out);
  out.append(clean(std::string_view(utf8).substr(e.begin, e.end - e.begin)));
  if (highlight) DisplayText::appendUtf8(DisplayText::kHighlightOff, out);
  out.append(clean(std::string_view(utf8).substr(e.end)));
  // Shown indented under its name, its own indentation taken away.
  const std::size_t start = out.find_first_not_of(" \t");
  // A line of blanks alone becomes empty. If a highlighted match itself begins with a space at the
  // line's start, the mark stands first and nothing is trimmed.
  return start == std::string::npos ? std::string() : out.substr(start);
}

}  // namespace

// The two flags act on the text format alone: JSON and tab-separated records carry the excerpt's
// line whatever the flags, with its indentation kept.
std::string Renderer::matches(const std::vector<AproposHit>& hits, bool lines,
                              bool highlight) const {
  if (format_ == Format::Json) {
    Json array = Json::array();
    for (const AproposHit& hit : hits) {
      const EntrySpec& spec = hit.spec;
      array.push_back({{"module", text(spec.specModule)},
                       {"name", text(spec.specFunction)},
                       {"shown", text(QuibbetDatabase::show(spec))},
                       {"line", text(hit.excerpt.line)}});
    }
    return document(array);
  }
  std::string out;
  for (const AproposHit& hit : hits) {
    const EntrySpec& spec = hit.spec;
    const std::string shown = QuibbetDatabase::show(spec);
    if (format_ == Format::Tsv) {
      out.append(tsvLine({spec.specModule, spec.specFunction, shown, hit.excerpt.line}));
      continue;
    }
    out.append(shown).push_back('\n');
    if (lines) out.append("    ").append(highlighted(hit.excerpt, highlight)).push_back('\n');
  }
  return out;
}

std::string Renderer::entry(const EntrySpec& spec, std::string_view body) const {
  // The body goes out byte for byte, with no line end added.
  if (format_ == Format::Text) return std::string(body);
  if (format_ == Format::Json) {
    return document(Json{{"module", text(spec.specModule)},
                         {"name", text(spec.specFunction)},
                         {"text", text(body)}});
  }
  // Line breaks in the body are escaped, so a whole entry stays one record.
  return tsvLine({spec.specModule, spec.specFunction, body});
}

std::string Renderer::findings(const std::vector<Finding>& findings) const {
  std::string out;
  Json array = Json::array();
  for (const Finding& f : findings) {
    // A case finding names every spelling; tools get one record each.
    std::vector<EntrySpec> specs{f.spec};
    // The twins are entry names when specFunction is set and module names when it is empty. Twins
    // Foo and foo with an empty specFunction thus give two records, for modules Foo and foo, both
    // with an empty name.
    if (f.kind == FindingKind::Case || f.kind == FindingKind::Encoding) {
      specs.clear();
      for (const std::string& twin : f.twinNames) {
        specs.push_back(f.spec.specFunction.empty() ? EntrySpec{twin, ""}
                                                    : EntrySpec{f.spec.specModule, twin});
      }
    }
    if (format_ == Format::Text) {
      out.append(findingText(f)).push_back('\n');
      continue;
    }
    const std::string_view kind = kindName(f.kind);
    const bool index = f.kind == FindingKind::Index;
    for (const EntrySpec& spec : specs) {
      // An index finding is placed by its line number instead: the module is left empty and the
      // line follows as an extra field, the fourth in tab-separated output.
      const std::string module = index ? "" : spec.specModule;
      if (format_ == Format::Json) {
        Json record{{"kind", kind}, {"module", text(module)}, {"name", text(spec.specFunction)}};
        if (index) record["line"] = f.line;
        array.push_back(std::move(record));
      } else if (index) {
        out.append(tsvLine({kind, module, spec.specFunction, std::to_string(f.line)}));
      } else {
        out.append(tsvLine({kind, module, spec.specFunction}));
      }
    }
  }
  // Without findings JSON still gives an empty array, the other formats an empty string.
  return format_ == Format::Json ? document(array) : out;
}

}  // namespace quibbet::Lookup
