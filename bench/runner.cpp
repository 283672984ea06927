// The import benchmark: runs the importer and the floor program in turn on
// the same corpus and store and prints how they compare. Prints figures;
// asserts nothing about time.
//
//   quibbet-bench [--quick] [--files N] [--entries M] [--pairs P] [--dir D]
//   quibbet-bench --lookup [--quick] [--pairs P] [--dir D]
//   quibbet-bench --growth [--quick] [--dir D]
//   quibbet-bench --site [--pagefind] [--quick] [--dir D]
//   quibbet-bench --relevance [--quick] [--dir D]
//   quibbet-bench --converters [--quick] [--dir D]
//   quibbet-bench --finder [--quick] [--dir D]
//
// With --dir D the benchmark works in a new subdirectory of D, which must
// be empty or missing, and removes only that; otherwise in a new temporary
// directory.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Corpus.h"
#include "FinderBench.h"
#include "GrowthBench.h"
#include "LookupBench.h"
#include "Measure.h"
#include "SiteBench.h"

namespace fs = std::filesystem;
using quibbet::bench::CorpusShape;
using quibbet::bench::median;
using quibbet::bench::Run;

namespace {

Run run(const std::vector<std::string>& argv, const std::string& store) {
  if (store.empty()) return quibbet::bench::run(argv);
  return quibbet::bench::run(argv, {{"QUIBBET_DATADIR", store}});
}

struct Corpus {
  std::vector<std::string> importArgs;
  std::string manifest;
  long long bytes;
  long long entries;
};

Corpus makeCorpus(const fs::path& dir, const CorpusShape& shape) {
  fs::remove_all(dir);
  Corpus c;
  c.bytes = quibbet::bench::writeCorpus(dir.string(), shape);
  c.manifest = (dir / "manifest").string();
  c.entries = static_cast<long long>(shape.files) * shape.entriesPerFile + shape.longLineEntries;
  for (int f = 0; f < shape.files; ++f) {
    c.importArgs.push_back((dir / "docs" / ("Module" + std::to_string(f))).string());
  }
  if (shape.longLineEntries > 0) c.importArgs.push_back((dir / "docs" / "Long.Lines").string());
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  CorpusShape shape;
  int pairs = 7;
  bool quick = false, lookup = false, site = false, pagefind = false, relevance = false,
       converters = false, growth = false, finder = false;
  std::optional<fs::path> given;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string("0"); };
    if (a == "--lookup") {
      lookup = true;
    } else if (a == "--site") {
      site = true;
    } else if (a == "--relevance") {
      relevance = true;
    } else if (a == "--growth") {
      growth = true;
    } else if (a == "--converters") {
      converters = true;
    } else if (a == "--finder") {
      finder = true;
    } else if (a == "--pagefind") {
      pagefind = true;

    } else if (a == "--quick") {
      quick = true;
    } else if (a == "--files") {
      shape.files = std::stoi(next());
    } else if (a == "--entries") {
      shape.entriesPerFile = std::stoi(next());
    } else if (a == "--pairs") {
      pairs = std::stoi(next());
    } else if (a == "--dir") {
      given = next();
    } else {
      std::fprintf(
          stderr,
          "usage: quibbet-bench [--lookup | --growth | --site [--pagefind] | --relevance | "
          "--converters | --finder] "
          "[--quick] "
          "[--files N] "
          "[--entries M] [--pairs P] [--dir D]\n");
      return 2;
    }
  }
  const quibbet::bench::Scratch scratch(given);
  const fs::path dir = scratch.path();
  const fs::path self = fs::canonical("/proc/self/exe").parent_path();
  if (lookup)
    return quibbet::bench::lookupBenchmark(self, dir, quick, quick ? 1 : std::max(pairs, 5));
  if (growth) return quibbet::bench::growthBenchmark(self, dir, quick);
  if (finder) return quibbet::bench::finderBenchmark(self, dir, quick);
  if (site) return quibbet::bench::siteBenchmark(self, QUIBBET_SITE_MEASURE, dir, quick, pagefind);
  if (relevance || converters) {
    // Real documentation converted here: scripts of the source tree.
    std::fflush(stdout);
    const std::string command =
        std::string("'") + (relevance ? QUIBBET_RELEVANCE : QUIBBET_CONVERTERS) + "' '" +
        self.string() + "' '" + (dir / "converted").string() + "'" + (quick ? " --quick" : "");
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  if (quick) {
    shape.files = 4;
    shape.entriesPerFile = 100;
    shape.longLineEntries = 4;
    pairs = 1;
  }
  const std::string importer = (self / "quibbet").string();
  const std::string floorProgram = (self / "quibbet-floor").string();

  Corpus corpus = makeCorpus(dir / "corpus", shape);
  const std::string store = (dir / "store").string();
  fs::remove_all(store);
  std::vector<std::string> importArgv{importer};
  importArgv.insert(importArgv.end(), corpus.importArgs.begin(), corpus.importArgs.end());
  const std::vector<std::string> floorArgv{floorProgram, corpus.manifest, store};

  // Warm-up: the importer creates the store, then both run on it as it stands.
  run(importArgv, store);
  run(floorArgv, "");
  std::vector<double> ratios, importTimes, floorTimes;
  long peak = 0;
  for (int p = 0; p < pairs; ++p) {
    Run i = run(importArgv, store);
    Run f = run(floorArgv, "");
    ratios.push_back(i.seconds / f.seconds);
    importTimes.push_back(i.seconds);
    floorTimes.push_back(f.seconds);
    peak = std::max(peak, i.peakKiB);
  }
  const double budgetMiB =
      (corpus.bytes + 100.0 * corpus.entries + 8.0 * 1024 * 1024) / (1024.0 * 1024.0);
  std::printf("corpus: %d files x %d entries + %d long-line entries = %lld entries, %.1f MiB\n",
              shape.files, shape.entriesPerFile, shape.longLineEntries, corpus.entries,
              corpus.bytes / (1024.0 * 1024.0));
  std::printf("import/floor, median of %d pairs: %.3f  (import %.3f s, floor %.3f s)\n", pairs,
              median(ratios), median(importTimes), median(floorTimes));
  std::printf("importer peak memory: %.1f MiB  (input %.1f MiB; budget %.1f MiB)\n", peak / 1024.0,
              corpus.bytes / (1024.0 * 1024.0), budgetMiB);

  // Scaling: the same shape with four times the entries per file.
  CorpusShape big = shape;
  big.entriesPerFile *= 4;
  big.longLineEntries *= 4;
  Corpus bigCorpus = makeCorpus(dir / "corpus4", big);
  const std::string bigStore = (dir / "store4").string();
  fs::remove_all(bigStore);
  std::vector<std::string> bigArgv{importer};
  bigArgv.insert(bigArgv.end(), bigCorpus.importArgs.begin(), bigCorpus.importArgs.end());
  run(bigArgv, bigStore);
  std::vector<double> bigTimes;
  int runs = quick ? 1 : 3;
  for (int r = 0; r < runs; ++r) bigTimes.push_back(run(bigArgv, bigStore).seconds);
  std::printf("scaling: %lld entries %.3f s, %lld entries %.3f s: x%.2f time for x%.2f entries\n",
              corpus.entries, median(importTimes), bigCorpus.entries, median(bigTimes),
              median(bigTimes) / median(importTimes),
              static_cast<double>(bigCorpus.entries) / corpus.entries);
  return 0;
}
