// quibbet-bench --finder: quibbet-lookup -i at 100,000 generated entries,
// in a pseudo-terminal, typed key by key: the time from a key to the
// screen written with its names, and to the screen with its texts.
// Prints figures; checks none.
#pragma once

#include <filesystem>

namespace quibbet::bench {

int finderBenchmark(const std::filesystem::path& programs, const std::filesystem::path& dir,
                    bool quick);

}  // namespace quibbet::bench
