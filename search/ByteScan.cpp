#include "search/ByteScan.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quibbet::search::ByteScan {

namespace {

constexpr std::array<unsigned char, 256> makeCommonness() {
  std::array<unsigned char, 256> rank{};
  for (int c = 0; c < 256; ++c) rank[c] = 8;  // control bytes, and above ASCII
  // Most common first.
  constexpr std::string_view kLetters = "etaoinsrhldcumfpgwybvkxjqz";
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    const auto v = static_cast<unsigned char>(240 - 8 * i);
    rank[static_cast<unsigned char>(kLetters[i])] = v;
    rank[static_cast<unsigned char>(kLetters[i] - 32)] = v;
  }
  for (int c = '0'; c <= '9'; ++c) rank[c] = 90;
  constexpr std::string_view kPunctuation = ".,()-_:;'\"/=*<>[]{}#+!?&|%$@\\`~^";
  for (std::size_t i = 0; i < kPunctuation.size(); ++i) {
    rank[static_cast<unsigned char>(kPunctuation[i])] = static_cast<unsigned char>(120 - 3 * i);
  }
  rank[' '] = 255;
  rank['\n'] = 200;
  rank['\t'] = 60;
  return rank;
}

constexpr std::array<unsigned char, 256> kCommonness = makeCommonness();

bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

unsigned char commonness(unsigned char c) { return kCommonness[c]; }

std::size_t findEitherCase(std::string_view text, std::size_t from, unsigned char c) {
  if (from >= text.size()) return std::string_view::npos;
  const char* begin = text.data();
  const char* p = begin + from;
  const char* end = begin + text.size();
  if (!isAsciiLetter(c)) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) - begin : std::string_view::npos;
  }
  // A byte b is the letter in either case exactly when b | 0x20 is its
  // lower case.
  const unsigned char lower = c | 0x20;
#if defined(__SSE2__)
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i want = _mm_set1_epi8(static_cast<char>(lower));
  auto maskAt = [&](const char* q) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), want));
  };
  // Four blocks a round while the text lasts, then one at a time.
  while (end - p >= 64) {
    const int m0 = maskAt(p), m1 = maskAt(p + 16), m2 = maskAt(p + 32), m3 = maskAt(p + 48);
    if ((m0 | m1 | m2 | m3) != 0) {
      if (m0) return p - begin + __builtin_ctz(static_cast<unsigned>(m0));
      if (m1) return p + 16 - begin + __builtin_ctz(static_cast<unsigned>(m1));
      if (m2) return p + 32 - begin + __builtin_ctz(static_cast<unsigned>(m2));
      return p + 48 - begin + __builtin_ctz(static_cast<unsigned>(m3));
    }
    p += 64;
  }
  while (end - p >= 16) {
    if (const int m = maskAt(p)) return p - begin + __builtin_ctz(static_cast<unsigned>(m));
    p += 16;
  }
#endif
  for (; p < end; ++p) {
    if ((static_cast<unsigned char>(*p) | 0x20) == lower) return p - begin;
  }
  return std::string_view::npos;
}

}  // namespace quibbet::search::ByteScan
