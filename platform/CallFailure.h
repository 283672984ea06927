// The record of a failed call that has no file: the executable's own path,
// the command line. A "user error" whose detail names the call, gives the
// system's message and the code in lower-case hexadecimal:
// "GetModuleFileName: <message> (error code: 7a)". Both builds name the
// Windows call, so that the record reads the same on each.
#pragma once

#include <string>

#include "base/Failure.h"

namespace quibbet::platform {

IOError callFailure(const char* call, const std::string& message, unsigned long code);

// The same words for a failure with a file: "<message> (error code: 7a)",
// the detail of a system error with no C runtime counterpart.
std::string withErrorCode(const std::string& message, unsigned long code);

}  // namespace quibbet::platform
