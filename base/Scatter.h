// How loose a scattered match of a name may be: the pattern's characters
// in order, with gaps, within a stretch of the name at most half again the
// pattern's length, and at least two characters more. So `srtby` finds
// `sortBy` (6 for 5) and `mkstmp` `mkstemp`, while `sleep` no longer finds
// `SQLITE_EMPTY` (10 for 5). -s and the site's box keep the same rule.
#pragma once

#include <algorithm>
#include <cstddef>

namespace quibbet::Scatter {

inline constexpr std::size_t kLeastSlack = 2;
inline constexpr std::size_t kSlackDivisor = 2;

// The longest stretch a pattern of `length` characters may match in.
constexpr std::size_t maxSpan(std::size_t length) {
  return length + std::max(kLeastSlack, length / kSlackDivisor);
}

}  // namespace quibbet::Scatter
