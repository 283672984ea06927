/*
 * Joins and splits paths as plain strings. splitPath does the cutting; dirname, basename,
 * nextAncestor and ancestors are built on it, so its error for an empty path reaches their callers
 * too.
 */
#include "support/PathUtils.h"

#include "base/Failure.h"

namespace quibbet::PathUtils {

std::string joinPath(std::string_view a, std::string_view b) {
  std::string result;
  result.reserve(a.size() + 1 + b.size());
  result.append(a);
  if (a.empty() || a.back() != '\\') result.push_back('\\');
  result.append(b);
  return result;
}

std::string concatPath(const std::vector<std::string>& parts) {
  if (parts.empty()) throw ProgramError("concatPath []");
  std::string result = parts.front();
  for (std::size_t i = 1; i < parts.size(); ++i) result = joinPath(result, parts[i]);
  return result;
}

std::pair<std::string, std::string> splitPath(std::string_view path) {
  if (path.empty()) throw ProgramError("splitPath \"\"");
  std::size_t end = path.find_last_not_of('\\');
  // Nothing but backslashes: the root is its own parent and its own last component.
  if (end == std::string_view::npos) return {"\\", "\\"};
  std::string_view rest = path.substr(0, end + 1);
  std::size_t cut = rest.rfind('\\');
  if (cut == std::string_view::npos) return {".", std::string(rest)};
  std::string last(rest.substr(cut + 1));
  if (cut == 0) return {"\\", std::move(last)};
  return {std::string(rest.substr(0, cut)), std::move(last)};
}

std::string dirname(std::string_view path) { return splitPath(path).first; }

std::string basename(std::string_view path) { return splitPath(path).second; }

bool nextAncestor(std::string_view path, std::string& parent) {
  if (path == "\\") return false;
  std::string up = dirname(path);
  if (up == ".") return false;
  parent = std::move(up);
  return true;
}

// D\a\b gives itself, D\a and D; the dirname of D is ".", which ends the walk.
std::vector<std::string> ancestors(std::string_view path) {
  std::vector<std::string> list{std::string(path)};
  std::string parent;
  while (nextAncestor(list.back(), parent)) list.push_back(parent);
  return list;
}

}  // namespace quibbet::PathUtils
