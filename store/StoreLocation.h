// Where the programs keep the store: QUIBBET_DATADIR when it is set, else
// the user's own store for an installed package, else the directory beside
// the executable.
#pragma once

#include <string>
#include <string_view>

namespace quibbet::store::StoreLocation {

// The variable that names the store directory.
inline constexpr std::string_view kDataDirVariable = "QUIBBET_DATADIR";

// Where the programs keep the store when QUIBBET_DATADIR is not set: for
// programs an installed package put in <prefix>/bin (it leaves
// <prefix>/share/quibbet/user-store as its mark), the user's own store;
// else the directory beside the executable, as the importer has it.
enum class StoreRule { UserStore, BesideExecutable };
StoreRule storeRule();
// The rule without the variable, as --help says it.
std::string_view storeRuleText(StoreRule rule);

// $XDG_DATA_HOME/quibbet/db when that is an absolute path, else
// $HOME/.local/share/quibbet/db. Throws a "does not exist" IOError when
// neither tells where.
std::string userStoreDirectory();

// The programs' store by storeRule(), refused when empty with an "invalid
// argument" IOError naming QUIBBET_DATADIR: the paths would start at the
// root of the drive. What every program uses; the writers create it when
// needed.
std::string usableDatabasePrefix();

}  // namespace quibbet::store::StoreLocation
