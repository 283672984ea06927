// A Win32 HANDLE with one owner (Owned.h).
#pragma once

#include <windows.h>

#include "platform/Owned.h"

namespace quibbet::platform {

struct HandleTraits {
  using Handle = HANDLE;
  static HANDLE none() { return nullptr; }
  // CreateFile fails with INVALID_HANDLE_VALUE, the others with null.
  static bool holds(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
  static bool close(HANDLE h) { return CloseHandle(h) != 0; }
};
using UniqueHandle = Owned<HandleTraits>;

}  // namespace quibbet::platform
