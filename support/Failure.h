// The failure types, under the name the library's users include. They live
// below the platform, in base/, because every layer throws them.
#pragma once

#include "base/Failure.h"
