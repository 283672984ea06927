// quibbet-update: imports documentation into the store beside what it
// already holds. The files are read and cut by the importer's parser,
// every one before anything is written, and written by the store's
// writer; only the index and the removals differ from an import. The
// index afterwards lists the earlier index's lines of every module this
// run leaves alone, in their order, then this run's entries; an imported
// module is replaced whole.
//
// Killed at any point, every entry reads as its earlier text or its new
// one, whole (each is written beside its file and renamed over it), the
// index is the earlier one or the new one, and no line of it lacks its
// file: files are removed only once the new index is on the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quibbet::Update {

struct Options {
  std::vector<std::string> sources;  // files and directories, core paths
  std::vector<std::string> remove;   // --remove MODULE...
  bool prune = false;
  bool dryRun = false;
  bool quiet = false;
  double waitSeconds = 60;  // how long to wait for another update's lock
};

// What changed for one module.
struct ModuleChange {
  std::string module;
  std::size_t written = 0, added = 0, removed = 0;
};

// "json: 3 written, 1 new, 2 removed", and for a dry run "would change"
// before it.
std::string changeLine(const ModuleChange& change, bool dryRun);

// Runs the update on the store of usableDatabasePrefix(). Warnings (a
// damaged earlier index line, a name given twice) go to standard error as
// "PROGRAM: warning: ...", the changes to standard output unless quiet.
// A refusal (a clash of module names, a module --remove does not find, a
// lock not had in time) is thrown as a ProgramError, with nothing changed.
void updateRun(const std::string& program, const Options& options);

// The hidden file in the store whose lock one update at a time holds.
inline constexpr std::string_view kLockName = ".quibbet-update.lock";

}  // namespace quibbet::Update
