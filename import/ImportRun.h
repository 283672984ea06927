// One import run: every named documentation file into the store, then the
// index. Opens and reads every file before the first write; the first
// failure ends the run (as an exception) with the store as far as it got.
#pragma once

#include <string>
#include <vector>

namespace quibbet::Main {

// Imports the files, in order, into the store of quibbetDatabasePrefix().
// Refuses an empty store directory before any file is touched: it would put
// the entries at the root of the drive.
void importRun(const std::vector<std::string>& paths);

}  // namespace quibbet::Main
