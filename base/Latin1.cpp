/*
 * Folds and orders byte strings by the Latin-1 case table, one byte per character.
 */
#include "base/Latin1.h"

#include <algorithm>

namespace quibbet::Latin1 {

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(toLower(static_cast<unsigned char>(c)));
  return out;
}

bool lessForListing(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = toLower(static_cast<unsigned char>(a[i]));
    unsigned char y = toLower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  // Here one folded text is a prefix of the other, and the shorter comes first. At equal length
  // the raw bytes decide: "Abc" precedes "abc".
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace quibbet::Latin1
