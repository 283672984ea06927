// Everything quibbet-lookup prints on standard output is made here: lists
// laid out for a terminal or a pipe, texts as they are stored, and the same
// results as tab-separated lines or JSON for tools. Printing goes through
// the platform, which checks every write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lookup/Apropos.h"
#include "lookup/Arguments.h"
#include "lookup/StoreCheck.h"
#include "store/QuibbetDatabase.h"

namespace quibbet::Lookup {

struct ListStyle {
  bool packed;  // packed into lines of `width`, else one per line
  std::int32_t width;
};

// The style for these options: packed on a terminal unless -1, in a pipe
// only with -C; the width from -w, the terminal, COLUMNS, else 80.
ListStyle listStyle(const Options& options);

// The list laid out in the style.
std::string layOut(const ListStyle& style, const std::vector<std::string>& words);

// One item per line, always (search and apropos results).
std::string oneItemPerLine(const std::vector<std::string>& items);

// A field of a tab-separated line: tab, line feed, carriage return and
// backslash written as \t, \n, \r and \\, so a record is always one line.
std::string tsvField(std::string_view text);

// The renderings of each kind of result in a format. Text keeps the forms
// people read; tsv gives one result per line; json one document.
class Renderer {
 public:
  Renderer(Format format, ListStyle style) : format_(format), style_(style) {}

  std::string names(const std::vector<std::string>& names) const;
  std::string results(const std::vector<QuibbetDatabase::EntrySpec>& specs) const;
  // -k's results: in text each name alone, or with `lines` its first
  // matching line below it (the word between DisplayText's highlight marks
  // with `highlight`); tsv and json carry the line as a field.
  std::string matches(const std::vector<AproposHit>& hits, bool lines, bool highlight) const;
  std::string entry(const QuibbetDatabase::EntrySpec& spec, std::string_view text) const;
  std::string findings(const std::vector<Finding>& findings) const;

  // Whether nothing found still prints a document (JSON's empty array).
  bool listsEmpty() const { return format_ == Format::Json; }

 private:
  Format format_;
  ListStyle style_;
};

}  // namespace quibbet::Lookup
