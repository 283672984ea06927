// Emptying a container so that its memory goes back. `v = {}` only clears
// a vector or a string and keeps its capacity, and a string moved onto
// from an empty one keeps its buffer too; moving out of it into one that
// ends here does not.
#pragma once

#include <utility>

namespace quibbet {

template <typename T>
void freeAll(T& held) {
  const T gone(std::move(held));
  held = T();
}

}  // namespace quibbet
