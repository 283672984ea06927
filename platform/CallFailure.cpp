/*
 * Appends the code to the message, then callFailure puts the call's name in front.
 */
#include "platform/CallFailure.h"

#include <cstdio>

namespace quibbet::platform {

std::string withErrorCode(const std::string& message, unsigned long code) {
  // Room to spare: a 64-bit code needs 16 digits and the terminator.
  char hex[24];
  std::snprintf(hex, sizeof hex, "%lx", code);
  return message + " (error code: " + hex + ")";
}

IOError callFailure(const char* call, const std::string& message, unsigned long code) {
  return userError(std::string(call) + ": " + withErrorCode(message, code));
}

}  // namespace quibbet::platform
