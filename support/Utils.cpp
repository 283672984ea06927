#include "support/Utils.h"

#include <algorithm>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "support/PathUtils.h"

namespace quibbet::Utils {

namespace {

// Anything existing under the name counts as created.
void createOne(const std::string& dir) { platform::fileSystem().createDirectory(dir); }

// Creates `dir`, climbing to its parent only when a directory above it is
// missing. Parents are derived one level at a time, so an existing parent
// costs a single attempt and no path arithmetic.
void createChain(const std::string& dir) {
  try {
    createOne(dir);
    return;
  } catch (const IOError& e) {
    if (e.kind() != IOErrorKind::NoSuchThing) throw;
  }
  std::string parent;
  if (PathUtils::nextAncestor(dir, parent)) createChain(parent);
  createOne(dir);
}

}  // namespace

void makePath(const std::string& path) { createChain(path); }

std::vector<std::string> dirEntries(const std::string& path) {
  std::vector<std::string> names = platform::fileSystem().listDirectory(path);
  std::erase_if(names, [](const std::string& name) { return PathUtils::isHiddenName(name); });
  return names;
}

void errorExit(std::string_view message) {
  std::string line(message);
  line.push_back('\n');
  platform::console().writeStandardError(line);
  throw ExitRequest(1);
}

std::string packList(std::int32_t width, const std::vector<std::string>& words) {
  // Widths are compared in 64 bits so that W + 1 cannot overflow.
  const std::int64_t limit = std::int64_t{width} + 1;
  std::string out;
  std::size_t i = 0;
  while (i < words.size()) {
    std::int64_t sum = static_cast<std::int64_t>(words[i].size()) + 1;
    out.append(words[i]);
    ++i;
    // The first word always starts the line, fitting or not.
    while (i < words.size()) {
      std::int64_t next = sum + static_cast<std::int64_t>(words[i].size()) + 1;
      if (next > limit) break;
      out.push_back(' ');
      out.append(words[i]);
      sum = next;
      ++i;
    }
    out.push_back('\n');
  }
  return out;
}

}  // namespace quibbet::Utils
