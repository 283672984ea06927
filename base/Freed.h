// Emptying a container so that its memory goes back: `v = {}` only clears
// a vector or a string and keeps its capacity, which a big export holds
// for every module if nothing gives it back.
#pragma once

namespace quibbet {

template <typename T>
void freeAll(T& held) {
  held = T();  // a move from an empty one, which takes its memory
}

}  // namespace quibbet
