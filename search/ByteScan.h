// Finding one byte fast: the prefilter of -k's search. A word is looked
// for where its rarest byte stands, found by a vector scan (SSE2 on x86,
// 16 bytes at a compare), and only there compared whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace quibbet::search::ByteScan {

// How common a byte is in documentation text, from 0 (rare) to 255 (as
// common as the blank): letters by their frequency in English, either
// case the same, digits and punctuation in between, the rest rare.
unsigned char commonness(unsigned char c);

// The place of the first byte at or after `from` that is `c` or, when `c`
// is an ASCII letter, the same letter in the other case; npos when none.
std::size_t findEitherCase(std::string_view text, std::size_t from, unsigned char c);

// How many times the byte stands in the text (a vector count): the line
// number of a place deep in a big entry.
std::size_t count(std::string_view text, unsigned char c);

// How many places hold `first` followed by `second` (CR LF: the line ends
// of a file's bytes), overlapping ones too.
std::size_t countPairs(std::string_view text, unsigned char first, unsigned char second);

// Two bytes at once: the first place p at or after `from` where the byte
// at p + firstAt is `first` and the one at p + secondAt is `second`, each
// an ASCII letter in either case or else the byte itself; npos when none.
// Where a word's letters are all common, a pair of them is still rare.
std::size_t findPairEitherCase(std::string_view text, std::size_t from, unsigned char first,
                               std::size_t firstAt, unsigned char second, std::size_t secondAt);

}  // namespace quibbet::search::ByteScan
