// What quibbet-update imports: each argument a documentation file, or a
// directory standing for its regular files, recursively, in name order,
// hidden files and directories skipped.
#pragma once

#include <string>
#include <vector>

namespace quibbet::Update {

// The files the arguments stand for, in argument order, as core paths.
// Throws the IOError of a directory that cannot be listed, and a
// ProgramError for directories nested too deep (a link loop); a name that
// is neither a file nor a directory is left to the reading of the file,
// which reports it.
std::vector<std::string> sourceFiles(const std::vector<std::string>& arguments);

}  // namespace quibbet::Update
