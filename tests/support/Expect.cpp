/*
 * Wraps strerror's text as " (text)", leading space included, ready to append to a rendering.
 */
#include "support/Expect.h"

#include <cstring>

namespace quibbet::testing {

std::string errnoText(int errnum) { return std::string(" (") + std::strerror(errnum) + ")"; }

}  // namespace quibbet::testing
