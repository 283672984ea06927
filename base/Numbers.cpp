/*
 * Parses a decimal int32 with an optional minus sign, refusing anything else.
 */
#include "base/Numbers.h"

namespace quibbet::Numbers {

std::optional<std::int32_t> parseWhole(std::string_view text) {
  std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
  // Ten digits at most keep the sum well inside int64; leading zeros count, and a lone minus is
  // refused.
  if (i == text.size() || text.size() - i > 10) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  if (text[0] == '-') value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace quibbet::Numbers
