/*
 * Writes text under a temporary name and then renames it to the target, so that a failed write
 * does not touch the target. After a failure the unfinished file is removed through removeQuietly
 * and the first error is rethrown.
 */
#include "support/ReplaceFile.h"

#include "base/Failure.h"

namespace quibbet::ReplaceFile {

void removeQuietly(const std::string& path) {
  try {
    // Called while another error is being handled: an IOError escaping from here would take that
    // error's place.
    platform::fileSystem().removeFile(path);
  } catch (const IOError&) {
  }
}

void replaceFile(const std::string& target, const std::string& temporary, std::string_view text,
                 platform::WriteMode mode, const std::function<void()>& beforeRename) {
  platform::FileSystem& fs = platform::fileSystem();
  try {
    fs.writeTextFile(temporary, text, mode);
    if (beforeRename) beforeRename();
    fs.renameFile(temporary, target);
  } catch (...) {
    // Also reached when beforeRename throws, so a caller can still call the replacement off there.
    removeQuietly(temporary);
    throw;
  }
}

bool createAnew(const std::string& path, std::string_view text) {
  try {
    return platform::fileSystem().createTextFile(path, text);
  } catch (const IOError& e) {
    // Made by this call and not whole (a full disk, say): it goes.
    if (e.operation() == "writeFile") removeQuietly(path);
    throw;
  }
}

bool replaceFileAnew(const std::string& target, const std::string& temporary,
                     std::string_view text) {
  // Kept outside the try: when this returns false or throws, the file under the temporary name may
  // not be this call's, and the handler below would remove it.
  if (!createAnew(temporary, text)) return false;
  try {
    platform::fileSystem().renameFile(temporary, target);
  } catch (...) {
    removeQuietly(temporary);
    throw;
  }
  return true;
}

}  // namespace quibbet::ReplaceFile
