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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/PathUtils.h"

namespace quibbet::store::StoreLayout {

inline constexpr std::string_view kIndexName = "comptable";

// D\comptable.
std::string indexPath(std::string_view dir);

// The hidden file in the store whose lock one update at a time holds
// (exclusive), and readers that must not see an update half done share.
inline constexpr std::string_view kUpdateLockName = ".quibbet-update.lock";

// The hidden temporaries of the store, in the store directory alone, each
// created anew under a name no other run can guess, then renamed into
// place: ".comptable-<id>-<token>" for the index, and
// ".quibbet-update-<id>-<token>.tmp" for an entry the updater writes; <id>
// is the writer's process id, <token> 16 random hexadecimal digits.
inline constexpr std::string_view kIndexTemporaryPrefix = ".comptable-";
inline constexpr std::string_view kEntryTemporaryPrefix = ".quibbet-update-";
inline constexpr std::string_view kEntryTemporarySuffix = ".tmp";

// The prefix of a temporary of this process: ".comptable-<id>-".
std::string temporaryPrefix(std::string_view prefix, unsigned long id);

// The process id of a temporary of the store's writers, in any of the
// forms the store's writers have made (".comptable-<id>",
// ".quibbet-update-<id>.tmp", and the ones above), or nullopt for any other
// name: only names of the writers' own making are ever removed as left over.
std::optional<unsigned long> temporaryOwner(std::string_view name);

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

// An entry's file name in its module's directory: urlencode, and for a
// case twin (a name beside another of its module that differs from it only
// in letter case) every capital letter escaped as well ("%4Datch" for
// "Match" beside "match"), so that each keeps a file of its own where the
// file system ignores letter case. urldecode gives the name back.
std::string entryFileName(std::string_view name, bool caseTwin);

// Whether the name holds a letter that entryFileName escapes for a twin.
bool hasCapital(std::string_view name);

// One entry as caseTwins takes it.
struct NamePair {
  std::string_view module;
  std::string_view name;
};

// For each pair, whether another pair of the same module has a name that
// differs from its own only in letter case. A pair listed twice is not a
// twin of itself.
std::vector<bool> caseTwins(const std::vector<NamePair>& pairs);

// The same over entries of any record with specModule and specFunction.
template <typename Specs>
std::vector<bool> caseTwinsOf(const Specs& specs) {
  std::vector<NamePair> pairs;
  pairs.reserve(specs.size());
  for (const auto& spec : specs) pairs.push_back({spec.specModule, spec.specFunction});
  return caseTwins(pairs);
}

// D\<encoded module>.
std::string moduleDirectory(std::string_view dir, std::string_view module);

// D\<encoded module>\<encoded name>: where an entry's file is.
std::string entryPath(std::string_view dir, std::string_view module, std::string_view name);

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

// Whether the lines are text or the bytes that lie on the disk, where the
// CR of a CR LF is no part of its line (text mode drops it; any other CR
// is) and the bytes end before any byte 26.
enum class LinesAre { Text, FileBytes };

// Calls f(const IndexLine&) for every entry line of `lines` (whole lines,
// each ended by a line feed but perhaps the last), numbered from `first`;
// a damaged line goes to the reporter instead. Returns the number of lines.
template <LinesAre form = LinesAre::Text, typename F>
std::size_t forEachIndexEntry(std::string_view lines, std::size_t first, IndexReporter& reporter,
                              F&& f) {
  std::size_t count = 0;
  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    std::string_view text = lines.substr(0, end);
    if (form == LinesAre::FileBytes && end != std::string_view::npos && !text.empty() &&
        text.back() == '\r') {
      text.remove_suffix(1);
    }
    const IndexLine line = parseIndexLine(text, first + count);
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

// Where `lines` is cut into pieces of whole lines of about `pieceBytes`
// (at least one line each): the start of each piece, then the end.
std::vector<std::size_t> wholeLinePieces(std::string_view lines, std::size_t pieceBytes);

}  // namespace quibbet::store::StoreLayout
