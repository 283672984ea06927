// quibbet-bench --growth: how the update, the export, -s and -k grow with
// the store, on stores of 10,000, 100,000 and 1,000,000 entries. Prints
// the time and peak memory of each at each size; checks none.
#pragma once

#include <filesystem>

namespace quibbet::bench {

// `programs` holds quibbet, quibbet-lookup and quibbet-update; every store
// is made in `dir`.
int growthBenchmark(const std::filesystem::path& programs, const std::filesystem::path& dir,
                    bool quick);

}  // namespace quibbet::bench
