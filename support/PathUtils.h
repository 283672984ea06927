// String operations on backslash-separated paths. The backslash is the only
// separator; "/" and ":" are ordinary characters, and nothing is normalised.
// Two markers appear in results: "." for "no directory part" and "\" for the
// root. Nothing here touches the file system.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// PathUtils, not this folder's namespace: the name is part of the library's
// published interface, which programs built on the installed package use.
namespace quibbet::PathUtils {

// a, one backslash unless a already ends with one, then b. An empty a gives
// "\" + b. b is never examined.
std::string joinPath(std::string_view a, std::string_view b);

// The parts joined left to right with joinPath.
// Throws ProgramError "concatPath []" for an empty list.
std::string concatPath(const std::vector<std::string>& parts);

// (directory part, last component). Trailing backslashes are ignored; only the
// one backslash in front of the last component is removed.
// Throws ProgramError "splitPath \"\"" for an empty path.
std::pair<std::string, std::string> splitPath(std::string_view path);

// The first and second element of splitPath; never empty.
std::string dirname(std::string_view path);
std::string basename(std::string_view path);

// The path itself, then its parent, grandparent and so on; the root "\" ends
// the list when it is reached, "." is never added. Throws the splitPath error
// for an empty path.
std::vector<std::string> ancestors(std::string_view path);

// The element that follows `path` in a list made by ancestors, or false when
// `path` is the last one. Lets a caller walk upward one level at a time.
bool nextAncestor(std::string_view path, std::string& parent);

// A name that begins with ".": hidden, left out of every listing.
inline bool isHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

}  // namespace quibbet::PathUtils
