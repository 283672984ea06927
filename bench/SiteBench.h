// quibbet-bench --site: the exported site at 100,000 entries in headless
// Chromium. Prints figures; checks none.
#pragma once

#include <filesystem>
#include <string>

namespace quibbet::bench {

// `programs` holds quibbet and quibbet-lookup, `measure` the script that
// drives the browser; everything is made in `dir`. The script's status is
// the benchmark's (77: no browser here).
int siteBenchmark(const std::filesystem::path& programs, const std::string& measure,
                  const std::filesystem::path& dir, bool quick);

}  // namespace quibbet::bench
