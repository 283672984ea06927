// The charset of the user's locale on Linux (LC_ALL, LC_CTYPE, LANG),
// read once without changing the program's own locale: how the terminal
// takes characters.
#pragma once

#include "base/DisplayText.h"

namespace quibbet::platform {

DisplayText::Charset localeCharset();

}  // namespace quibbet::platform
