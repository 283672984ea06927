#include "site/SiteFiles.h"

#include "base/Failure.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/Utils.h"

namespace quibbet::Lookup {

SiteFiles::SiteFiles(std::string dir) : dir_(std::move(dir)), suffix_("-") {
  suffix_.append(std::to_string(platform::process().processId()));
  platform::FileSystem& fs = platform::fileSystem();
  Utils::makePath(dir_);
  for (std::string& name : fs.listDirectory(dir_)) {
    if (name.size() > suffix_.size() + 1 && PathUtils::isHiddenName(name) &&
        name.compare(name.size() - suffix_.size(), suffix_.size(), suffix_) == 0) {
      fs.removeFile(PathUtils::joinPath(dir_, name));
    } else {
      before_.insert(std::move(name));
    }
  }
}

std::string SiteFiles::temporaryName(const std::string& name) const {
  return PathUtils::joinPath(dir_, "." + name + suffix_);
}

void SiteFiles::write(const std::string& name, std::string_view content) const {
  platform::FileSystem& fs = platform::fileSystem();
  const std::string target = PathUtils::joinPath(dir_, name);
  if (!before_.count(name)) {
    try {
      if (fs.createTextFile(target, content)) return;
    } catch (const IOError& e) {
      // Made by this call and not whole (a full disk, say): it goes.
      if (e.operation() == "writeFile") ReplaceFile::removeQuietly(target);
      throw;
    }
  } else if (fs.holdsText(target, content)) {
    return;
  }
  ReplaceFile::replaceFile(target, temporaryName(name), content, platform::WriteMode::Buffered);
}

}  // namespace quibbet::Lookup
