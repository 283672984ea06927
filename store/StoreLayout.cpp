/*
 * Maps modules and names to paths in the store and splits index lines into their parts. The index
 * shares its directory with the module directories, so a module named like it gets a different
 * encoding, which the path and validity functions both use.
 */
#include "store/StoreLayout.h"

#include "base/Hex.h"
#include "support/PathUtils.h"
#include "support/URLEncoding.h"

namespace quibbet::StoreLayout {

std::string indexPath(std::string_view dir) { return PathUtils::joinPath(dir, kIndexName); }

std::string temporaryIndexName(unsigned long id) {
  std::string name = ".";
  name.append(kIndexName).append("-").append(std::to_string(id));
  return name;
}

bool isIndexName(std::string_view name) {
  if (name.size() != kIndexName.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    // Folds ASCII capitals only; the match relies on kIndexName being lower case.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kIndexName[i]) return false;
  }
  return true;
}

std::string urlencodeModule(std::string_view module) {
  std::string out = URLEncoding::urlencode(module);
  // The last character is a letter, kept as it is by urlencode.
  if (isIndexName(module)) Hex::escapeLast(out);
  return out;
}

std::string moduleDirectory(std::string_view dir, std::string_view module) {
  return PathUtils::joinPath(dir, urlencodeModule(module));
}

bool isEncodedModule(std::string_view stored) {
  // Decoding and encoding again must give the same text. A directory called "comptable" fails,
  // since that module's last letter is escaped.
  return urlencodeModule(URLEncoding::urldecode(stored)) == stored;
}

bool isEncodedName(std::string_view stored) {
  return URLEncoding::urlencode(URLEncoding::urldecode(stored)) == stored;
}

std::string_view damageText(LineDamage damage) {
  constexpr std::string_view kTexts[] = {"", "no comma", "empty module"};
  return kTexts[static_cast<std::size_t>(damage)];
}

IndexLine parseIndexLine(std::string_view line, std::size_t number) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return {number, line, {}, {}, LineDamage::NoComma};
  // Only the first comma separates: "a,b,c" gives module "a" and name "b,c". For ",x" the name is
  // still filled in beside the damage, and readSpecs keeps such a line as an entry.
  return {number, line, line.substr(0, comma), line.substr(comma + 1),
          comma == 0 ? LineDamage::EmptyModule : LineDamage::None};
}

}  // namespace quibbet::StoreLayout
