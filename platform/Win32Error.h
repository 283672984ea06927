// Windows only: how a Win32 error code becomes our record. Codes with a C
// runtime counterpart take its kind and text; the others keep the system's
// message and the code, with kind "failed".
#pragma once

#include <string>

#include "base/Failure.h"

namespace quibbet::platform {

IOError win32ErrorRecord(const char* operation, const std::string& path, unsigned long code);

}  // namespace quibbet::platform
