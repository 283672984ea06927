/*
 * Puts an export's files into one directory and clears away what an earlier export left there. The
 * constructor takes a listing of the directory, and each write looks its name up there to choose
 * between creating the file and comparing or replacing it. Names written are gathered under a
 * mutex, since writes may run on many threads. finish() reads that set without the lock, so it
 * must run after every writer has ended.
 */
#include "site/SiteFiles.h"

#include "base/Failure.h"
#include "platform/Process.h"
#include "support/PathUtils.h"
#include "support/ReplaceFile.h"
#include "support/Utils.h"

namespace quibbet::site {

namespace {

// A name a manifest may list: a file of the site, directly in DIR.
bool isSiteFileName(std::string_view name) {
  // Lines of the manifest are joined to DIR, so a name such as "sub/a.html" or "C:a.html", which
  // would lead elsewhere, is refused.
  if (name.empty() || PathUtils::isHiddenName(name)) return false;
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  for (std::string_view ending : {".html", ".js", ".css"}) {
    if (name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending) {
      return true;
    }
  }
  return false;
}

}  // namespace

SiteFiles::SiteFiles(std::string dir) : dir_(std::move(dir)), run_(".quibbet-") {
  run_.append(std::to_string(platform::process().processId()));
  Utils::makePath(dir_);
  for (platform::DirectoryItem& item : platform::fileSystem().listDirectoryItems(dir_)) {
    before_.emplace(std::move(item.name), item.kind);
  }
}

// For "index.html" in process 1234, attempt 0 gives ".index.html.quibbet-1234.tmp" and attempt 2
// gives ".index.html.quibbet-1234-2.tmp".
std::string SiteFiles::temporaryName(const std::string& name, int attempt) const {
  std::string temporary = "." + name + run_;
  if (attempt > 0) temporary.append("-").append(std::to_string(attempt));
  return PathUtils::joinPath(dir_, temporary + ".tmp");
}

void SiteFiles::write(const std::string& name, std::string_view content) {
  {
    // Only the set needs the lock: before_ does not change after the constructor.
    std::lock_guard<std::mutex> lock(mutex_);
    written_.insert(name);
  }
  const std::string target = PathUtils::joinPath(dir_, name);
  if (!before_.count(name)) {
    // A false result falls through to the replacement below.
    if (support::ReplaceFile::createAnew(target, content)) return;
  } else if (platform::fileSystem().holdsText(target, content)) {
    return;
  }
  // A temporary name nothing stands under: whatever a user keeps in DIR,
  // of any name, is never opened, written or removed.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (support::ReplaceFile::replaceFileAnew(target, temporaryName(name, attempt), content))
      return;
  }
  throw IOError(IOErrorKind::AlreadyExists, "openFile", temporaryName(name, kAttempts - 1),
                "every temporary name is taken");
}

void SiteFiles::finish() {
  platform::FileSystem& fs = platform::fileSystem();
  const std::string manifest(kManifest);
  const auto held = before_.find(manifest);
  // Something other than a regular file under the manifest's name is left as it is: nothing is
  // removed and no list is written.
  if (held != before_.end() && held->second != platform::FileKind::Regular) return;
  if (held != before_.end()) {
    std::string listed;
    try {
      listed = fs.readStoreFile(PathUtils::joinPath(dir_, manifest));
    } catch (const IOError&) {
      // An unreadable list removes nothing.
    }
    std::string_view rest = listed;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::string name(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
      const auto was = before_.find(name);
      if (!isSiteFileName(name) || written_.count(name) || was == before_.end() ||
          was->second != platform::FileKind::Regular) {
        continue;
      }
      support::ReplaceFile::removeQuietly(PathUtils::joinPath(dir_, name));
    }
  }
  std::string list;
  for (const std::string& name : written_) list.append(name).push_back('\n');
  // The new list comes after the removals, so an export that stops earlier leaves the old list for
  // the next one. write() also records the manifest's own name, which is taken out again.
  write(manifest, list);
  written_.erase(manifest);
}

}  // namespace quibbet::site
