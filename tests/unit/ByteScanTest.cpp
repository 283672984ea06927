// The vector scan of -k's prefilter against a plain loop: every length up
// to past eight blocks, a hit at every place (the edges of the 16-byte
// blocks and the tail after the last among them), either letter case, and
// bytes of 0x80 and over, which no case folds.
#include <gtest/gtest.h>

#include <algorithm>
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

// The pair scan against the same plain loop, both bytes at their offsets:
// a pair planted at every place, one of its bytes alone elsewhere (no
// match), and the pair's reach past the text's end.
TEST(ByteScan, FindsThePairsAPlainScanFinds) {
  const auto plainPair = [](std::string_view text, std::size_t from, unsigned char first,
                            std::size_t firstAt, unsigned char second, std::size_t secondAt) {
    const std::size_t reach = std::max(firstAt, secondAt);
    for (std::size_t p = from; p + reach < text.size(); ++p) {
      if (plainFind(text.substr(p + firstAt, 1), 0, first) == 0 &&
          plainFind(text.substr(p + secondAt, 1), 0, second) == 0) {
        return p;
      }
    }
    return std::string_view::npos;
  };
  struct Case {
    unsigned char first;
    std::size_t firstAt;
    unsigned char second;
    std::size_t secondAt;
    unsigned char plantedFirst, plantedSecond;
  };
  const Case cases[] = {
      {'m', 3, 'u', 0, 'M', 'u'},  {'u', 0, 's', 6, 'U', 'S'},    // letters, either case
      {'@', 1, 'x', 0, '@', 'X'},  {0xE9, 0, 'e', 2, 0xE9, 'E'},  // a sign, a byte over 0x80
      {'q', 20, 'z', 1, 'Q', 'z'},                                // offsets past a block
  };
  for (const Case& c : cases) {
    const std::size_t reach = std::max(c.firstAt, c.secondAt);
    for (std::size_t length = 0; length <= 70; ++length) {
      const std::string filler(length, 'a');
      EXPECT_EQ(findPairEitherCase(filler, 0, c.first, c.firstAt, c.second, c.secondAt),
                std::string_view::npos);
      for (std::size_t at = 0; at + reach < length; ++at) {
        std::string text = filler;
        text[at + c.firstAt] = static_cast<char>(c.plantedFirst);
        text[at + c.secondAt] = static_cast<char>(c.plantedSecond);
        if (at + reach + 5 < length) text[at + reach + 5] = static_cast<char>(c.plantedFirst);
        for (std::size_t from : {std::size_t{0}, at, at + 1}) {
          ASSERT_EQ(findPairEitherCase(text, from, c.first, c.firstAt, c.second, c.secondAt),
                    plainPair(text, from, c.first, c.firstAt, c.second, c.secondAt))
              << int(c.first) << " at " << at << " of " << length << " from " << from;
        }
      }
    }
  }
}

// The counts against a plain count: lengths over a few rounds of 255
// blocks, matches at the block edges and at the end, a CR without its LF.
TEST(ByteScan, CountsWhatAPlainCountCounts) {
  for (std::size_t length : {0, 1, 2, 15, 16, 17, 31, 33, 4079, 4080, 4081, 4096, 9000}) {
    std::string text(length, 'x');
    for (std::size_t i = 0; i < length; i += 7) text[i] = '\n';
    for (std::size_t i = 15; i + 1 < length; i += 16) {
      text[i] = '\r';
      text[i + 1] = '\n';
    }
    if (length > 3) text[length - 1] = '\r';  // no LF after it
    std::size_t lines = 0, pairs = 0;
    for (std::size_t i = 0; i < length; ++i) {
      lines += text[i] == '\n';
      pairs += i + 1 < length && text[i] == '\r' && text[i + 1] == '\n';
    }
    EXPECT_EQ(count(text, '\n'), lines) << length;
    EXPECT_EQ(countPairs(text, '\r', '\n'), pairs) << length;
  }
}

}  // namespace
}  // namespace quibbet::search::ByteScan
