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

}  // namespace quibbet::search::ByteScan
