// quibbet-bench --lookup: the reader against the tools people compare it
// with, on a generated store. Prints figures; checks none.
#pragma once

#include <filesystem>

namespace quibbet::bench {

// `programs` holds quibbet and quibbet-lookup; everything is made in `dir`.
int lookupBenchmark(const std::filesystem::path& programs, const std::filesystem::path& dir,
                    bool quick, int pairs);

}  // namespace quibbet::bench
