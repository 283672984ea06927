// A POSIX descriptor with one owner (Owned.h). EINTR from close leaves it
// closed: no failure.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "platform/Owned.h"

namespace quibbet::platform {

struct DescriptorTraits {
  using Handle = int;
  static int none() { return -1; }
  static bool holds(int fd) { return fd >= 0; }
  static bool close(int fd) { return ::close(fd) == 0 || errno == EINTR; }
};
using UniqueFd = Owned<DescriptorTraits>;

}  // namespace quibbet::platform
