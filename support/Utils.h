// File-system and process helpers over the current platform, and list packing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Utils, not this folder's namespace: the name is part of the library's
// published interface, which programs built on the installed package use.
namespace quibbet::Utils {

// Creates the directory and every missing ancestor. The deepest level is
// tried first; the walk climbs only while creation fails with "does not
// exist", then retries each level below once, top down. Anything existing
// under a level's name (a file too) counts as created.
// Throws the IOError of the attempt that failed last, or the ProgramError of
// splitPath for an empty path.
void makePath(const std::string& path);

// The names in the directory, without the directory in front, in the
// platform's order; every name beginning with "." is dropped.
// Throws the listing's IOError ("getDirectoryContents").
std::vector<std::string> dirEntries(const std::string& path);

// Writes the message and one line feed to standard error, then throws
// ExitRequest(1).
[[noreturn]] void errorExit(std::string_view message);

// The words in order, joined by single blanks into lines of at most `width`
// characters, each line ended by a line feed; a word longer than the width
// stands alone on its line. No words give the empty text.
std::string packList(std::int32_t width, const std::vector<std::string>& words);

}  // namespace quibbet::Utils
