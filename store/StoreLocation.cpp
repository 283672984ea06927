#include "store/StoreLocation.h"

#include <optional>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/PathUtils.h"

namespace quibbet::store::StoreLocation {

namespace {

// "<prefix>/share/quibbet/user-store" for a program in "<prefix>/bin": the
// mark an installed package leaves so that its programs keep each user's
// own store, the directory of /usr/bin being no place for one.
std::string userStoreMark(const std::string& executable) {
  return PathUtils::joinPath(PathUtils::dirname(PathUtils::dirname(executable)),
                             "share\\quibbet\\user-store");
}

bool isAbsoluteHostPath(std::string_view path) { return !path.empty() && path[0] == '/'; }

bool hasUserStoreMark(const std::string& executable) {
  try {
    platform::fileSystem().readTextFile(userStoreMark(executable));
    return true;
  } catch (const IOError&) {
    return false;
  }
}

}  // namespace

StoreRule storeRule() {
  return hasUserStoreMark(platform::process().executablePath()) ? StoreRule::UserStore
                                                                : StoreRule::BesideExecutable;
}

std::string_view storeRuleText(StoreRule rule) {
  return rule == StoreRule::UserStore ? "$XDG_DATA_HOME/quibbet/db (else ~/.local/share/quibbet/db)"
                                      : "db beside the executable";
}

std::string userStoreDirectory() {
  platform::Process& process = platform::process();
  // An XDG_DATA_HOME that is empty or relative is to be ignored.
  if (std::optional<std::string> data = process.getEnv("XDG_DATA_HOME");
      data && isAbsoluteHostPath(*data)) {
    return PathUtils::joinPath(platform::coreFormOfPath(*data), "quibbet\\db");
  }
  std::optional<std::string> home = process.getEnv("HOME");
  if (!home || home->empty()) {
    throw IOError(IOErrorKind::NoSuchThing, "getEnv", "HOME",
                  "no home directory for the user's store; set QUIBBET_DATADIR");
  }
  return PathUtils::joinPath(platform::coreFormOfPath(*home), ".local\\share\\quibbet\\db");
}

std::string usableDatabasePrefix() {
  // The variable looked up once, and the executable's path once, as
  // quibbetDatabasePrefix looks them up.
  platform::Process& process = platform::process();
  std::string dir;
  if (std::optional<std::string> variable = process.getEnv(std::string(kDataDirVariable))) {
    dir = platform::coreFormOfPath(*variable);
  } else if (const std::string executable = process.executablePath();
             hasUserStoreMark(executable)) {
    dir = userStoreDirectory();
  } else {
    dir = PathUtils::dirname(executable) + "\\db";
  }
  if (dir.empty()) {
    throw IOError(IOErrorKind::InvalidArgument, "", std::string(kDataDirVariable),
                  "the store directory is empty");
  }
  return dir;
}

}  // namespace quibbet::store::StoreLocation
