/*
 * Answers class and case questions by lookup in kTable, which makeTable fills at compile time:
 * mark sets the class bits, then the lower column is derived from kUpper. Folding and the listing
 * order read that same column, so they agree on letter case.
 */
#include "support/Latin1.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace quibbet::Latin1 {

namespace {

// Single bits, so that one code can carry several: a capital has kAlphaNum | kUpper, which is 3.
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
  // The capitals leave out 0xD7, the multiplication sign, or adding 0x20 below would turn it into
  // 0xF7, the division sign.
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

constexpr Table kTable = makeTable();

}  // namespace

bool isAlphaNum(unsigned char c) { return kTable.classes[c] & kAlphaNum; }

bool isUpper(unsigned char c) { return kTable.classes[c] & kUpper; }

bool isWhiteSpace(unsigned char c) { return kTable.classes[c] & kWhiteSpace; }

unsigned char toLower(unsigned char c) { return kTable.lower[c]; }

std::string folded(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char matters: where char is signed, a byte such as 0xE9 would be a
  // negative index.
  for (char& c : out) c = static_cast<char>(kTable.lower[static_cast<unsigned char>(c)]);
  return out;
}

bool lessForListing(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = kTable.lower[static_cast<unsigned char>(a[i])];
    unsigned char y = kTable.lower[static_cast<unsigned char>(b[i])];
    if (x != y) return x < y;
  }
  // Length decides before the byte values do, so "ab" precedes "Abc". "Sort" and "sort" get past
  // this test, and 0x53 < 0x73 then puts "Sort" first.
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return false;
}

}  // namespace quibbet::Latin1
