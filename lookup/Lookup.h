// quibbet-lookup: reads the store that quibbet writes. Results go to
// standard output; messages and failure reports to standard error.
// Exit status: 0 something found and printed, 1 nothing found or the store
// cannot be read, 2 a usage error.
#pragma once

#include <string>
#include <vector>

namespace quibbet::Lookup {

// Runs the program on its arguments (argv[1] on, in the core's form) and
// returns the exit status; `program` prefixes every message.
int lookupMain(const std::string& program, const std::vector<std::string>& args);

}  // namespace quibbet::Lookup
