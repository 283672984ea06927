// quibbet-lookup: reads the store that quibbet writes. Results go to
// standard output; messages and failure reports to standard error.
// Exit status: 0 found (for --check: the store holds together), 1 nothing
// found, the store unreadable or the output lost (for --check also: a
// finding), 2 a usage error.
#pragma once

#include <string>
#include <vector>

namespace quibbet::cli {

// Runs the program on its arguments (argv[1] on, as typed: names and
// patterns, not paths) and returns the exit status; `program` prefixes
// every message.
int lookupMain(const std::string& program, const std::vector<std::string>& args);

}  // namespace quibbet::cli
