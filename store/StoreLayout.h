// The one place that knows how a store lies on disk. Under a store
// directory D:
//   D\comptable          the index: one line "module,name" per entry of the
//                        last run, cut at the first comma, unencoded
//   D\<module>\<name>    one file per entry, the module encoded with
//                        urlencodeModule, the name with urlencode
//   D\.<anything>        hidden: the index's temporary file, never a module
//                        or an entry (nor is any hidden name in a module)
// Pure functions over names and texts; reading is StoreReader's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/PathUtils.h"

namespace quibbet::StoreLayout {

inline constexpr std::string_view kIndexName = "comptable";

// D\comptable.
std::string indexPath(std::string_view dir);

// ".comptable-<id>": the hidden temporary file the index is written to
// before it is renamed into place; the id keeps two runs apart.
std::string temporaryIndexName(unsigned long id);

// True for "comptable" in any letter case.
bool isIndexName(std::string_view name);

// A module name as the name of its directory: urlencode, and a name equal
// to the index's in any letter case has its last character escaped as well
// ("comptabl%65"), so that no module directory takes the index's place.
// urldecode gives the name back.
std::string urlencodeModule(std::string_view module);

// Names beginning with "." are left out of every listing of the store.
using PathUtils::isHiddenName;

// Whether a name found in the store is the encoding of what it decodes to:
// one that is not (Lists\%73ort) can be found by no lookup.
bool isEncodedModule(std::string_view stored);
bool isEncodedName(std::string_view stored);

// D\<encoded module>.
std::string moduleDirectory(std::string_view dir, std::string_view module);

// Why an index line cannot be read as an entry.
enum class LineDamage { None, NoComma, EmptyModule };

// "no comma", "empty module".
std::string_view damageText(LineDamage damage);

// One line of the index, without its line feed: an entry, or a damaged
// line and the reason. Views into the text it was parsed from.
struct IndexLine {
  std::size_t number;  // from 1
  std::string_view text;
  std::string_view module;
  std::string_view name;
  LineDamage damage;

  bool damaged() const { return damage != LineDamage::None; }
};

// The line format, in one place: "module,name", cut at the first comma. A
// line with an empty module (",x") still has its two parts.
IndexLine parseIndexLine(std::string_view line, std::size_t number);

// The index line of an entry, its line feed included, appended to `out`:
// what parseIndexLine reads back (a name may hold commas; a module holds
// none, the importer refuses such a file name).
inline void appendIndexLine(std::string& out, std::string_view module, std::string_view name) {
  out.append(module).append(",").append(name).append("\n");
}

// The size appendIndexLine adds.
inline std::size_t indexLineSize(std::string_view module, std::string_view name) {
  return module.size() + name.size() + 2;
}

// Told of every damaged line a reading of the index passes over, with its
// number; the caller decides whether to warn, count or stop (an exception
// from it ends the reading and passes through).
class IndexReporter {
 public:
  virtual ~IndexReporter() = default;
  virtual void damaged(const IndexLine& line) = 0;
};

// Calls f(const IndexLine&) for every entry line of `lines` (whole lines,
// each ended by a line feed but perhaps the last), numbered from `first`;
// a damaged line goes to the reporter instead. Returns the number of lines.
template <typename F>
std::size_t forEachIndexEntry(std::string_view lines, std::size_t first, IndexReporter& reporter,
                              F&& f) {
  std::size_t count = 0;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    const IndexLine line = parseIndexLine(lines.substr(0, end), first + count);
    if (line.damaged()) {
      reporter.damaged(line);
    } else {
      f(line);
    }
    ++count;
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }
  return count;
}

}  // namespace quibbet::StoreLayout
