/*
 * Maps a format's name to a printer through one constant table and holds the text helpers that
 * printers share. formatNames and makePrinter both read kFormats, so a line added there is listed
 * and accepted at once. The helpers build and return new strings and keep no state between calls.
 */
#include "cli/Printer.h"

#include "base/DisplayText.h"
#include "support/Utils.h"

namespace quibbet::cli {

// One printer each, in its own file.
std::unique_ptr<Printer> makeTextPrinter(const PrintStyle& style);
std::unique_ptr<Printer> makeTsvPrinter(const PrintStyle& style);
std::unique_ptr<Printer> makeJsonPrinter(const PrintStyle& style);

namespace {

struct FormatEntry {
  std::string_view name;
  std::unique_ptr<Printer> (*make)(const PrintStyle&);
};

// Every format, the default first.
constexpr FormatEntry kFormats[] = {
    {"text", makeTextPrinter},
    {"tsv", makeTsvPrinter},
    {"json", makeJsonPrinter},
};

}  // namespace

std::vector<std::string_view> formatNames() {
  std::vector<std::string_view> names;
  for (const FormatEntry& f : kFormats) names.push_back(f.name);
  return names;
}

std::unique_ptr<Printer> makePrinter(std::string_view format, const PrintStyle& style) {
  for (const FormatEntry& f : kFormats) {
    if (f.name == format) return f.make(style);
  }
  return nullptr;
}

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
      // The backslash is escaped too, so that a field can be read back without doubt: a tab
      // becomes \t, while a stored backslash followed by a t becomes \\t.
      out.append("\\\\");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string layOut(const ListStyle& style, const std::vector<std::string>& words) {
  if (!style.packed) return oneItemPerLine(words);
  // Packed, words are cut at blanks: a name holding one is quoted, so that
  // "Spaced Mod" reads as one module, and can be typed back as it shows.
  std::vector<std::string> quoted;
  quoted.reserve(words.size());
  for (const std::string& word : words) {
    const bool blank = word.find_first_of(" \t") != std::string::npos;
    quoted.push_back(blank ? "\"" + word + "\"" : word);
  }
  return Utils::packList(style.width, quoted);
}

std::string oneItemPerLine(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out.append(item).push_back('\n');
  return out;
}

std::vector<EntrySpec> findingRecords(const Finding& f) {
  // A finding of another kind gives its own spec as the one record. For these two, twinNames holds
  // the spellings: module names when specFunction is empty, else names within f.spec.specModule.
  // Without twins the result is empty.
  if (f.kind != store::FindingKind::Case && f.kind != store::FindingKind::Encoding) return {f.spec};
  std::vector<EntrySpec> specs;
  for (const std::string& twin : f.twinNames) {
    specs.push_back(f.spec.specFunction.empty() ? EntrySpec{twin, ""}
                                                : EntrySpec{f.spec.specModule, twin});
  }
  return specs;
}

}  // namespace quibbet::cli
