#include "GrowthBench.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Corpus.h"
#include "Measure.h"

namespace quibbet::bench {

namespace fs = std::filesystem;

namespace {

// The best of three runs, its time and that run's peak memory: the
// figure least disturbed by the machine. `before` runs ahead of each, and
// then the disk is flushed: what the store's import or the step before
// left to write is not this run's cost (an update's flush of its index
// would wait for it).
template <typename Before>
Run bestOf(const std::vector<std::string>& argv, const std::string& store, Before before) {
  Run best{0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    before();
    ::sync();
    const Run r = run(argv, {{"QUIBBET_DATADIR", store}}, {0, 1});
    if (i == 0 || r.seconds < best.seconds) best = r;
  }
  return best;
}

void cell(const Run& r) { std::printf(" | %.3f s, %.1f MiB", r.seconds, r.peakKiB / 1024.0); }

}  // namespace

int growthBenchmark(const fs::path& programs, const fs::path& dir, bool quick) {
  const std::string importer = (programs / "quibbet").string();
  const std::string lookup = (programs / "quibbet-lookup").string();
  const std::string updater = (programs / "quibbet-update").string();
  // One module of 1,000 entries to update each store with.
  CorpusShape one;
  one.files = 1;
  one.entriesPerFile = 1000;
  one.longLineEntries = 0;
  writeCorpus((dir / "new").string(), one);
  const fs::path added = dir / "new" / "docs" / "Added";
  fs::rename(dir / "new" / "docs" / "Module0", added);

  std::printf(
      "entries | update: a new 1,000-entry module | --html DIR (new) | -s ction99 |"
      " -k needle\n");
  std::printf("---|---|---|---|---\n");
  // 3,000 entries: the small store an update into the biggest is held to.
  const std::vector<int> sizes =
      quick ? std::vector<int>{1000, 10000} : std::vector<int>{3000, 10000, 100000, 1000000};
  double firstUpdate = 0, lastUpdate = 0;
  for (const int entries : sizes) {
    // Modules of 1,000 entries of about 120 bytes, one in a hundred
    // holding the word.
    CorpusShape shape;
    shape.files = entries / 1000;
    shape.entriesPerFile = 1000;
    shape.longLineEntries = 0;
    shape.markEvery = 100;
    const fs::path corpus = dir / ("corpus-" + std::to_string(entries));
    writeCorpus(corpus.string(), shape);
    const std::string store = (dir / ("store-" + std::to_string(entries))).string();
    std::vector<std::string> importArgv{importer};
    for (const fs::directory_entry& e : fs::directory_iterator(corpus / "docs")) {
      importArgv.push_back(e.path().string());
    }
    run(importArgv, {{"QUIBBET_DATADIR", store}});
    fs::remove_all(corpus);

    std::printf("%d", entries);
    // Each update adds the module anew: it is removed before.
    const Run update = bestOf({updater, "-q", added.string()}, store, [&] {
      if (fs::exists(fs::path(store) / "Added")) {
        run({updater, "-q", "--remove", "Added"}, {{"QUIBBET_DATADIR", store}});
      }
    });
    cell(update);
    if (entries == sizes.front()) firstUpdate = update.seconds;
    lastUpdate = update.seconds;
    const std::string site = (dir / "site").string();
    cell(bestOf({lookup, "--html", site}, store, [&] { fs::remove_all(site); }));
    fs::remove_all(site);
    cell(bestOf({lookup, "-s", "ction99"}, store, [] {}));
    cell(bestOf({lookup, "-k", "needle"}, store, [] {}));
    std::printf("\n");
    std::fflush(stdout);
    // Each store goes once measured, unless kept to look into.
    if (const char* keep = std::getenv("QUIBBET_BENCH_KEEP"); !keep || std::string(keep) != "1") {
      fs::remove_all(store);
    }
  }
  if (firstUpdate > 0 && lastUpdate > 0) {
    std::printf("\nThe update into %d entries takes %.2f times the update into %d.\n", sizes.back(),
                lastUpdate / firstUpdate, sizes.front());
  }
  return 0;
}

}  // namespace quibbet::bench
