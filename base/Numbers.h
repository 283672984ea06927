// Whole numbers as people type them (options, variables).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quibbet::Numbers {

// A whole number in the range of int32, optionally negative.
std::optional<std::int32_t> parseWhole(std::string_view text);

}  // namespace quibbet::Numbers
