#include "support/ReplaceFile.h"

#include "base/Failure.h"

namespace quibbet::ReplaceFile {

void removeQuietly(const std::string& path) {
  try {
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
    removeQuietly(temporary);
    throw;
  }
}

}  // namespace quibbet::ReplaceFile
