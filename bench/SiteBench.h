// quibbet-bench --site: the exported site at 100,000 entries in headless
// Chromium, the first screens of its biggest module at any page and
// anchor, and a site of real documentation (site-real). Prints figures;
// checks none.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quibbet::bench {

// A store of `total` generated entries, words of a made-up language with
// a Zipf law, as the site benchmark measures it: `modules` modules sharing
// all but `biggest` of them, and one, "Biggest", holding those; imported
// by `importer` with `env` (QUIBBET_DATADIR). Returns its number of entries.
int makeStore(const std::string& importer, const std::filesystem::path& dir, int modules,
              int biggest, int total, const std::vector<std::pair<std::string, std::string>>& env);

// `programs` holds the programs and the converters, `measure` the script
// that drives the browser (site-real beside it); everything is made in
// `dir`. With `pagefind`, the
// same pages are also indexed by pagefind (installed with npm into `dir`,
// for the benchmark alone) and measured beside the export. The script's
// status is the benchmark's (77: no browser here).
int siteBenchmark(const std::filesystem::path& programs, const std::string& measure,
                  const std::filesystem::path& dir, bool quick, bool pagefind);

}  // namespace quibbet::bench
