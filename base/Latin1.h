// The one table of character classes, each byte read as its Latin-1
// character: what the name encoding keeps, what counts as upper case for the
// store's module rule, how the lookup folds letter case, and what the parser
// takes for white space.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quibbet::Latin1 {

namespace detail {

enum : std::uint8_t { kAlphaNum = 1, kUpper = 2, kWhiteSpace = 4 };

struct Table {
  std::array<std::uint8_t, 256> classes{};
  std::array<unsigned char, 256> lower{};
};

constexpr Table makeTable() {
  Table t;
  auto mark = [&t](int from, int to, std::uint8_t flag) {
    for (int c = from; c <= to; ++c) t.classes[c] |= flag;
  };
  mark('0', '9', kAlphaNum);
  mark('A', 'Z', kAlphaNum | kUpper);
  mark('a', 'z', kAlphaNum);
  mark(0xAA, 0xAA, kAlphaNum);
  mark(0xB2, 0xB3, kAlphaNum);
  mark(0xB5, 0xB5, kAlphaNum);
  mark(0xB9, 0xBA, kAlphaNum);
  mark(0xBC, 0xBE, kAlphaNum);
  mark(0xC0, 0xD6, kAlphaNum | kUpper);
  mark(0xD8, 0xDE, kAlphaNum | kUpper);
  mark(0xDF, 0xF6, kAlphaNum);
  mark(0xF8, 0xFF, kAlphaNum);
  mark(9, 13, kWhiteSpace);
  mark(32, 32, kWhiteSpace);
  mark(160, 160, kWhiteSpace);
  for (int c = 0; c < 256; ++c) {
    t.lower[c] = static_cast<unsigned char>((t.classes[c] & kUpper) ? c + 0x20 : c);
  }
  return t;
}

inline constexpr Table kTable = makeTable();

}  // namespace detail

// Letters, marks and numbers: 0-9, A-Z, a-z, ª ² ³ µ ¹ º ¼ ½ ¾ and the
// letters C0-FF other than × and ÷ (133 codes).
inline bool isAlphaNum(unsigned char c) { return detail::kTable.classes[c] & detail::kAlphaNum; }

// A-Z and the capitals C0-D6, D8-DE.
inline bool isUpper(unsigned char c) { return detail::kTable.classes[c] & detail::kUpper; }

// Codes 9-13, 32 and 160.
inline bool isWhiteSpace(unsigned char c) {
  return detail::kTable.classes[c] & detail::kWhiteSpace;
}

// The lower-case letter of a capital; any other code unchanged.
inline unsigned char toLower(unsigned char c) { return detail::kTable.lower[c]; }

// The text with every capital made lower case.
std::string folded(std::string_view text);

// The listing order: letters compared ignoring case, ties broken by byte
// value, so that the order is total and the same on every build.
bool lessForListing(std::string_view a, std::string_view b);

}  // namespace quibbet::Latin1
