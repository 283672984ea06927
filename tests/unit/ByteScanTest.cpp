// The vector scan of -k's prefilter against a plain loop: every length up
// to past eight blocks, a hit at every place (the edges of the 16-byte
// blocks and the tail after the last among them), either letter case, and
// bytes of 0x80 and over, which no case folds.
#include <gtest/gtest.h>

#include <string>

#include "search/ByteScan.h"

namespace quibbet::search::ByteScan {
namespace {

std::size_t plainFind(std::string_view text, std::size_t from, unsigned char c) {
  const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
  for (std::size_t i = from; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == c || (letter && (b | 0x20) == (c | 0x20))) return i;
  }
  return std::string_view::npos;
}

TEST(ByteScan, FindsWhatAPlainScanFinds) {
  struct Case {
    unsigned char sought, planted, filler;
  };
  const Case cases[] = {
      {'k', 'k', 'a'},    {'k', 'K', 'a'},    {'K', 'k', 'a'},  // a letter, either case
      {'@', '@', '`'},  // '@' and '`' differ by the case bit but are no letters
      {'`', '@', 'x'},    {0xE9, 0xE9, 'e'},  {0xE9, 0xC9, 'e'},  // no case folds over 0x80
      {0x80, 0x80, 0x7F}, {0xFF, 0xFF, 0xDF}, {'0', '0', 'p'},
  };
  for (const Case& c : cases) {
    for (std::size_t length = 0; length <= 130; ++length) {
      const std::string empty(length, static_cast<char>(c.filler));
      for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{17}}) {
        if (from > length) continue;
        EXPECT_EQ(findEitherCase(empty, from, c.sought), plainFind(empty, from, c.sought))
            << int(c.sought) << " in " << length << " from " << from;
      }
      for (std::size_t at = 0; at < length; ++at) {
        std::string text = empty;
        text[at] = static_cast<char>(c.planted);
        if (at + 3 < length) text[at + 3] = static_cast<char>(c.planted);  // a later one too
        for (std::size_t from : {std::size_t{0}, at, at + 1}) {
          if (from > length) continue;
          ASSERT_EQ(findEitherCase(text, from, c.sought), plainFind(text, from, c.sought))
              << int(c.sought) << " planted " << int(c.planted) << " at " << at << " of " << length
              << " from " << from;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quibbet::search::ByteScan
