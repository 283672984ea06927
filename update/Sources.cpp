/*
 * Turns an update's arguments into the files to read and a message for each item passed over with
 * a reason. A file named as an argument is judged strictly: one that cannot be documentation ends
 * the run with an IOError. The same file met while walking a directory only adds a message, and
 * the walk goes on. Each directory argument gets a walk of its own, and all of them append to one
 * Sources.
 */
#include "update/Sources.h"

#include <algorithm>
#include <optional>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/PathUtils.h"

namespace quibbet::update {

namespace {

std::optional<platform::FileStatus> statusIfAny(const std::string& path) {
  try {
    return platform::fileSystem().fileStatus(path);
  } catch (const IOError& e) {
    // Only absence becomes nullopt; a denied or failing look still reaches the caller as the error
    // it was.
    if (e.kind() == IOErrorKind::NoSuchThing) return std::nullopt;
    throw;
  }
}

std::string shown(const std::string& path) {
  return DisplayText::shortened(platform::shownPath(path));
}

// Why a file cannot be documentation, or nullopt.
std::optional<std::string> refusal(const platform::FileStatus& status) {
  if (status.kind == platform::FileKind::Other) return "is not a regular file";
  // A file of exactly the limit passes. Directories pass too, so callers must deal with them
  // before they ask.
  if (status.size > kMostFileBytes) {
    return "is too large to be documentation (" + std::to_string(status.size >> 20) +
           " MiB; at most " + std::to_string(kMostFileBytes >> 20) + " MiB)";
  }
  return std::nullopt;
}

class Walk {
 public:
  explicit Walk(Sources& out) : out_(out) {}

  // `ancestors`: the directories above, so that a link back to one of them
  // is seen, however deep.
  void addFilesOf(const std::string& dir, const platform::FileStatus& status) {
    // Pushed before the listing, so that a link in this directory back to itself is found as well.
    ancestors_.push_back(status);
    std::vector<platform::DirectoryItem> items = platform::fileSystem().listDirectoryItems(dir);
    // Sorted so that the files' order does not hang on the order in which the system lists them.
    std::sort(items.begin(), items.end(),
              [](const platform::DirectoryItem& a, const platform::DirectoryItem& b) {
                return a.name < b.name;
              });
    for (const platform::DirectoryItem& item : items) {
      // Hidden names are left out without a message.
      if (PathUtils::isHiddenName(item.name)) continue;
      const std::string path = PathUtils::joinPath(dir, item.name);
      if (item.name.find('\\') != std::string::npos) {
        // Shown as it stands: the host would show the backslash as a separator.
        std::string host = platform::shownPath(PathUtils::joinPath(dir, "-"));
        // The dash stood in for a name, so that the join would add the separator; without it the
        // directory's path is left, ready for the raw name.
        host.pop_back();
        out_.skipped.push_back(DisplayText::shortened(host + item.name) +
                               " its name holds a backslash, which no module's name can");
        continue;
      }
      // Windows allows no question mark in a file name, so one here replaces a character lost in
      // conversion, and the path would not open the file.
      if (platform::kFileNamesInCodePage && item.name.find('?') != std::string::npos) {
        skip(path, "its name holds a character the ANSI code page cannot spell; rename it");
        continue;
      }
      // The listing has told a regular file's kind and size already; a
      // directory's identity, and why anything else is odd, need a look.
      if (item.kind == platform::FileKind::Regular) {
        if (std::optional<std::string> why = refusal({item.kind, item.size})) {
          skip(path, *why);
        } else {
          out_.files.push_back(path);
        }
        continue;
      }
      std::optional<platform::FileStatus> found;
      try {
        // One item that cannot be looked at costs only itself, not the rest of the walk.
        found = statusIfAny(path);
      } catch (const IOError& e) {
        skip(path, std::string("cannot be read: ") + e.what());
        continue;
      }
      // The listing named it, yet a look finds nothing: a link whose target is gone.
      if (!found) {
        skip(path, "is a link to nothing");
        continue;
      }
      if (found->kind == platform::FileKind::Directory) {
        // Compared by identity, not by path: with doc/a/up linking to doc, the stack holds doc and
        // a, and up matches doc. A link to a directory elsewhere is walked like any other.
        const auto above = std::find_if(ancestors_.begin(), ancestors_.end(),
                                        [&](const auto& a) { return a.sameFileAs(*found); });
        if (above != ancestors_.end()) {
          skip(path, "is a link to a directory above it");
          continue;
        }
        addFilesOf(path, *found);
      } else if (std::optional<std::string> why = refusal(*found)) {
        skip(path, *why);
      } else {
        out_.files.push_back(path);
      }
    }
    // Undoes the push above, so that the next sibling is compared with its own ancestors only.
    ancestors_.pop_back();
  }

 private:
  void skip(const std::string& path, const std::string& why) {
    out_.skipped.push_back(shown(path) + " " + why);
  }

  Sources& out_;
  std::vector<platform::FileStatus> ancestors_;
};

}  // namespace

// Keeps the order of the arguments, and a file given twice is listed twice.
Sources sourceFiles(const std::vector<std::string>& arguments) {
  Sources sources;
  for (const std::string& argument : arguments) {
    std::optional<platform::FileStatus> status = statusIfAny(argument);
    if (status && status->kind == platform::FileKind::Directory) {
      Walk(sources).addFilesOf(argument, *status);
      continue;
    }
    if (status) {
      if (std::optional<std::string> why = refusal(*status)) {
        throw IOError(IOErrorKind::InappropriateType, "openFile", shown(argument), *why);
      }
    }
    // A path that does not exist comes here too: it is listed without an error, and opening it is
    // left to the reader of the list.
    sources.files.push_back(argument);
  }
  return sources;
}

}  // namespace quibbet::update
