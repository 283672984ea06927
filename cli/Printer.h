// Everything quibbet-lookup prints on standard output goes through one
// Printer, chosen once from --format: text for people, TSV (one result per
// line, tab-separated fields) or JSON (one document) for tools. A printer
// only formats: it is handed what a form found and returns the text. A
// new format is one new file, defining its make function, and its line
// in the table of Printer.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DisplayText.h"
#include "search/Apropos.h"
#include "store/Records.h"
#include "store/ShownName.h"
#include "store/StoreCheck.h"

namespace quibbet::cli {

using QuibbetDatabase::EntrySpec;
using search::AproposHit;
using search::EntryProblem;
using store::Finding;

struct ListStyle {
  bool packed;  // packed into lines of `width`, else one per line
  std::int32_t width;
};

// How the text printer lays things out for where the output goes.
struct PrintStyle {
  ListStyle list{false, 80};
  bool terminal = false;     // standard output is a terminal or a console
  bool lines = false;        // -k: each name with its first matching line
  bool highlight = false;    // that line's word highlighted
  std::size_t columns = 80;  // the terminal's width, for summaries
};

class Printer {
 public:
  virtual ~Printer() = default;

  // Lists of names: modules, a module's names.
  virtual std::string names(const std::vector<std::string>& names) const = 0;
  // What stands above a module's names on a terminal: the summary of the
  // module's own documentation (its entry __doc__); nothing elsewhere.
  virtual std::string moduleHeading(std::string_view) const { return ""; }
  // Whether results carry each entry's summary line, which costs a read
  // of each entry: on a terminal and for tools, never in a plain pipe.
  virtual bool summaries() const = 0;
  // -s's results, best first, with their summaries when summaries() asks
  // for them (else `summaries` is empty).
  virtual std::string results(const std::vector<EntrySpec>& specs,
                              const std::vector<std::string>& summaries) const = 0;
  // -k's results, each with its first matching line; where the word is
  // to show highlighted, its spans in the text returned go to `highlights`.
  virtual std::string matches(const std::vector<AproposHit>& hits,
                              DisplayText::Highlights& highlights) const = 0;
  // One entry's text.
  virtual std::string entry(const EntrySpec& spec, std::string_view text) const = 0;
  // --check's findings.
  virtual std::string findings(const std::vector<Finding>& findings) const = 0;
  // --html's report: the site's first page, as the host shows paths.
  virtual std::string site(const std::string& indexPage, std::size_t modules) const = 0;
  // --help and --version, texts for people: nullopt where the format
  // does not apply to them (the caller makes that a usage error).
  virtual std::optional<std::string> help(std::string_view text) const = 0;

  // Whether nothing found still prints a document (JSON's empty array).
  virtual bool listsEmpty() const { return false; }
};

// The names --format takes, in the order --help gives them.
std::vector<std::string_view> formatNames();

// The printer of a format name, or nullptr for a name formatNames lacks.
std::unique_ptr<Printer> makePrinter(std::string_view format, const PrintStyle& style);

// A field of a tab-separated line: tab, line feed, carriage return and
// backslash written as \t, \n, \r and \\, so a record is always one line.
std::string tsvField(std::string_view text);

// The list laid out in the style.
std::string layOut(const ListStyle& style, const std::vector<std::string>& words);

// One item per line, always (search and apropos results).
std::string oneItemPerLine(const std::vector<std::string>& items);

// Names as the reader shows them: brackets for operators alone.
using store::shown;
using store::shownAsCharacters;

// The records of a finding for tools: a case or encoding finding names
// every spelling, one record each.
std::vector<EntrySpec> findingRecords(const Finding& finding);

}  // namespace quibbet::cli
