#include "update/Sources.h"

#include <algorithm>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/PathUtils.h"

namespace quibbet::Update {

namespace {

// Whether the path names a directory: one that lists.
bool isDirectory(const std::string& path) {
  try {
    platform::fileSystem().listDirectoryItems(path);
    return true;
  } catch (const IOError&) {
    return false;
  }
}

// Directories are followed through links, so a link to a directory above
// would never end: past this depth the walk stops, and says why.
constexpr int kMostDepth = 64;

void addFilesOf(const std::string& dir, std::vector<std::string>& out, int depth) {
  if (depth > kMostDepth) {
    throw ProgramError(platform::shownPath(dir) + ": directories nested more than " +
                       std::to_string(kMostDepth) + " deep (a link to a directory above it?)");
  }
  std::vector<platform::DirectoryItem> items = platform::fileSystem().listDirectoryItems(dir);
  std::sort(items.begin(), items.end(),
            [](const platform::DirectoryItem& a, const platform::DirectoryItem& b) {
              return a.name < b.name;
            });
  for (const platform::DirectoryItem& item : items) {
    if (PathUtils::isHiddenName(item.name)) continue;
    const std::string path = PathUtils::joinPath(dir, item.name);
    if (item.kind == platform::FileKind::Directory) {
      addFilesOf(path, out, depth + 1);
    } else if (item.kind == platform::FileKind::Regular) {
      out.push_back(path);
    }
  }
}

}  // namespace

std::vector<std::string> sourceFiles(const std::vector<std::string>& arguments) {
  std::vector<std::string> files;
  for (const std::string& argument : arguments) {
    if (isDirectory(argument)) {
      addFilesOf(argument, files, 0);
    } else {
      files.push_back(argument);
    }
  }
  return files;
}

}  // namespace quibbet::Update
