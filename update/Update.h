// quibbet-update: imports documentation into the store beside what it
// already holds. The files are read and cut by the importer's parser,
// every one before anything is written; only the index and the removals
// differ from an import. The index afterwards lists the earlier index's
// lines of every module this run leaves alone, in their order, then this
// run's entries; an imported module is replaced whole.
//
// What it refuses, before anything changes: a module name the store could
// not hold, a FILE that is no regular file or is too large, a name too long
// for a file, and two modules that a file system ignoring letter case
// would put in one directory. Within a module, names that differ only in
// letter case keep a file each (store::StoreLayout::entryFileName).
//
// It writes every new entry and the new index to temporaries first, each
// created anew under a name no one can guess, and renames them into place
// only when all are written: a failed write (a full disk, a read-only file
// system) leaves the store as it was, temporaries removed. Killed at any
// point, every entry reads as its earlier text or its new one, the index
// is the earlier one or the new one, and no line of it lacks its file:
// files are removed only once the new index is on the disk. The next
// update removes the temporaries of runs no longer running.
//
// An update replaces a module whole, unless --merge keeps its entries not
// given; one that would remove more than half of a module's entries stops
// before anything is written, unless --replace says so. --reindex makes
// the index again from the entry files, module by module in listing order.
//
// It deletes only what the store writes: files whose names are the
// encoding of an entry's name, in directories whose names are the encoding
// of a module's name; a user's other files and directories stay.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quibbet::update {

struct Options {
  std::vector<std::string> sources;  // files and directories, core paths
  std::vector<std::string> remove;   // --remove MODULE...
  bool prune = false;
  bool merge = false;    // --merge: the given entries replace namesakes, the others stay
  bool replace = false;  // --replace: a module replaced whole whatever it loses
  bool reindex = false;  // --reindex: the index made again from the entry files
  bool dryRun = false;
  bool quiet = false;
  double waitSeconds = 60;  // how long to wait for another update's lock
};

// An update that would remove more than half of a module's entries, of
// a module of at least this many, stops unless --merge or --replace says
// what is meant.
inline constexpr std::size_t kGuardedEntries = 10;

// What changed for one module: entries whose text changed, new ones,
// removed ones, and those given again with the same text.
struct ModuleChange {
  std::string module;
  std::size_t changed = 0, added = 0, removed = 0, unchanged = 0;
};

// "json: 1 changed, 1 new, 2 removed, 30 unchanged"; for a dry run
// "would change " before it, or "json: unchanged" when nothing would.
std::string changeLine(const ModuleChange& change, bool dryRun);

// Why `module` cannot be the name of a module of the store, as the
// importer names modules after their files ("it is empty", "it holds a
// comma"), or nullopt when it can be.
std::optional<std::string> moduleNameFault(std::string_view module);

// Runs the update on the store of usableDatabasePrefix(). Warnings (a
// damaged earlier index line, a name given twice, a file of a directory
// passed over) go to standard error as "PROGRAM: warning: ...", the changes
// to standard output unless quiet. A refusal (a clash of module names, a
// module --remove does not find, a lock not had in time, a file it cannot
// take) is thrown as a ProgramError or IOError, with nothing changed.
void updateRun(const std::string& program, const Options& options);

}  // namespace quibbet::update
