#include "search/ByteScan.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quibbet::search::ByteScan {

namespace {

constexpr std::array<unsigned char, 256> makeCommonness() {
  std::array<unsigned char, 256> rank{};
  // The lowest rank in the table; the values set below stay above it.
  for (int c = 0; c < 256; ++c) rank[c] = 8;  // control bytes, and above ASCII
  // Most common first.
  constexpr std::string_view kLetters = "etaoinsrhldcumfpgwybvkxjqz";
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    // Steps of 8 run from 240 for 'e' down to 40 for 'z', so the value fits a byte. Both cases get
    // the same rank.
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

// Setting bit 0x20 turns 'A' to 'Z' into lower case, so one range test covers both cases; bytes
// above ASCII stay beyond 'z'.
bool isAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

}  // namespace

unsigned char commonness(unsigned char c) { return kCommonness[c]; }

std::size_t findEitherCase(std::string_view text, std::size_t from, unsigned char c) {
  if (from >= text.size()) return std::string_view::npos;
  const char* begin = text.data();
  const char* p = begin + from;
  const char* end = begin + text.size();
  // Non-letters must not reach the case-blind comparison, where '[' and '{' would count as equal.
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
  // Bit k of the mask is set when byte k matches, so the count of trailing zeros gives the first
  // match. The load needs no alignment.
  auto maskAt = [&](const char* q) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(block, caseBit), want));
  };
  // Four blocks a round while the text lasts, then one at a time.
  while (end - p >= 64) {
    const int m0 = maskAt(p), m1 = maskAt(p + 16), m2 = maskAt(p + 32), m3 = maskAt(p + 48);
    if ((m0 | m1 | m2 | m3) != 0) {
      // Tested in text order to return the earliest match: with m0 zero and m1 equal to 8, the hit
      // is at p + 19.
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
  // Takes the last bytes, too few for a block that must not read past the end, or the whole range
  // without SSE2.
  for (; p < end; ++p) {
    if ((static_cast<unsigned char>(*p) | 0x20) == lower) return p - begin;
  }
  return std::string_view::npos;
}

namespace {

// The places p from 0 to `size` (p + 1 < the text's size when `second` is
// looked at) where the byte is `first` and, with `pair`, the next `second`.
// SSE2: each match is -1 in its lane; 255 blocks summed in bytes, then
// their sum of absolute differences to 0 adds them up.
std::size_t countMatches(const unsigned char* t, std::size_t size, unsigned char first, bool pair,
                         unsigned char second) {
  std::size_t n = 0, p = 0;
#if defined(__SSE2__)
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(first));
  const __m128i want2 = _mm_set1_epi8(static_cast<char>(second));
  const __m128i zero = _mm_setzero_si128();
  while (p + 16 <= size) {
    __m128i sums = zero;
    for (int k = 0; k < 255 && p + 16 <= size; ++k, p += 16) {
      __m128i hit = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p)), want1);
      if (pair) {
        hit = _mm_and_si128(
            hit,
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + 1)), want2));
      }
      sums = _mm_sub_epi8(sums, hit);
    }
    const __m128i total = _mm_sad_epu8(sums, zero);
    n += static_cast<std::size_t>(_mm_cvtsi128_si32(total)) +
         static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
  }
#endif
  for (; p < size; ++p) n += t[p] == first && (!pair || t[p + 1] == second);
  return n;
}

}  // namespace

std::size_t count(std::string_view text, unsigned char c) {
  return countMatches(reinterpret_cast<const unsigned char*>(text.data()), text.size(), c, false,
                      0);
}

std::size_t countPairs(std::string_view text, unsigned char first, unsigned char second) {
  if (text.size() < 2) return 0;
  // Places up to the last but one: each looks at the byte after it.
  return countMatches(reinterpret_cast<const unsigned char*>(text.data()), text.size() - 1, first,
                      true, second);
}

std::size_t findPairEitherCase(std::string_view text, std::size_t from, unsigned char first,
                               std::size_t firstAt, unsigned char second, std::size_t secondAt) {
  const std::size_t reach = std::max(firstAt, secondAt);
  if (from + reach >= text.size()) return std::string_view::npos;
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  // A byte matches when it, with the case bit set for a letter, is the
  // wanted byte so set.
  const unsigned char firstBit = isAsciiLetter(first) ? 0x20 : 0;
  const unsigned char secondBit = isAsciiLetter(second) ? 0x20 : 0;
  const unsigned char firstWant = first | firstBit, secondWant = second | secondBit;
  std::size_t p = from;
  const std::size_t last = text.size() - reach;  // places p < last can hold the pair
#if defined(__SSE2__)
  const __m128i bit1 = _mm_set1_epi8(static_cast<char>(firstBit));
  const __m128i bit2 = _mm_set1_epi8(static_cast<char>(secondBit));
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(firstWant));
  const __m128i want2 = _mm_set1_epi8(static_cast<char>(secondWant));
  for (; p + 16 <= last; p += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + firstAt));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + p + secondAt));
    const int m = _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, bit1), want1),
                                                  _mm_cmpeq_epi8(_mm_or_si128(b, bit2), want2)));
    if (m != 0) return p + __builtin_ctz(static_cast<unsigned>(m));
  }
#endif
  for (; p < last; ++p) {
    if ((t[p + firstAt] | firstBit) == firstWant && (t[p + secondAt] | secondBit) == secondWant) {
      return p;
    }
  }
  return std::string_view::npos;
}

}  // namespace quibbet::search::ByteScan
