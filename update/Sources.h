// What quibbet-update imports: each argument a documentation file, or a
// directory standing for its regular files, recursively, in name order,
// hidden files and directories skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quibbet::update {

// Larger than any documentation file: a file over it is refused before it
// is read, so that memory stays bounded.
inline constexpr std::uint64_t kMostFileBytes = std::uint64_t{256} << 20;

struct Sources {
  std::vector<std::string> files;    // in argument order, as core paths
  std::vector<std::string> skipped;  // files of directories passed over, and why
};

// The files the arguments stand for. A FILE that is no regular file, or is
// larger than kMostFileBytes, is refused (an IOError naming it); a name that
// does not exist is left to the reading of the file, which reports it. In
// a directory such a file is passed over and told in `skipped`, as are a
// name holding a backslash (no module can be named so) and a link to a
// directory above. Throws the IOError of a directory that cannot be
// listed; the walk goes as deep as the system lets it.
Sources sourceFiles(const std::vector<std::string>& arguments);

}  // namespace quibbet::update
