#include "LookupBench.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Corpus.h"
#include "Measure.h"

namespace quibbet::bench {

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

struct Side {
  std::vector<std::string> argv;
  Env env;
  std::function<void()> before = {};  // run first each time, untimed
};

struct Pairing {
  double ratio;       // median of a/b
  double a, b;        // median seconds
  long peakA, peakB;  // KiB
};

std::string outputFile;  // where every program's standard output goes

Run measure(const Side& side) {
  if (side.before) side.before();
  return run(side.argv, side.env, {0, 1}, outputFile);
}

// a and b in turn, after one warm-up each.
Pairing pair(const Side& a, const Side& b, int pairs) {
  measure(a);
  measure(b);
  std::vector<double> ratios, as, bs;
  long peakA = 0, peakB = 0;
  for (int p = 0; p < pairs; ++p) {
    Run ra = measure(a);
    Run rb = measure(b);
    ratios.push_back(ra.seconds / rb.seconds);
    as.push_back(ra.seconds);
    bs.push_back(rb.seconds);
    peakA = std::max(peakA, ra.peakKiB);
    peakB = std::max(peakB, rb.peakKiB);
  }
  return {median(ratios), median(as), median(bs), peakA, peakB};
}

void print(const char* label, const Pairing& p, const char* goal) {
  std::printf("%-44s %.3f  (%.4f s vs %.4f s; peak %.1f MiB vs %.1f MiB)  goal %s\n", label,
              p.ratio, p.a, p.b, p.peakA / 1024.0, p.peakB / 1024.0, goal);
}

bool have(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int lookupBenchmark(const fs::path& programs, const fs::path& dir, bool quick, int pairs) {
  outputFile = (dir / "output").string();
  const std::string importer = (programs / "quibbet").string();
  const std::string lookup = (programs / "quibbet-lookup").string();

  // The store: 100 modules of 1,000 entries (one in a hundred holds the
  // word), and two modules of 100 and of 10,000 entries.
  CorpusShape shape;
  shape.files = quick ? 10 : 100;
  shape.entriesPerFile = quick ? 100 : 1000;
  shape.longLineEntries = 0;
  shape.markEvery = 100;
  writeCorpus((dir / "corpus").string(), shape);
  auto module = [&](const std::string& name, int entries) {
    std::ofstream out(dir / "corpus" / "docs" / name, std::ios::binary);
    for (int e = 0; e < entries; ++e) out << "entry" << e << " x\n    Text of entry " << e << ".\n";
  };
  module("Small", 100);
  module("Large", quick ? 1000 : 10000);
  std::vector<std::string> importArgv{importer};
  for (const fs::directory_entry& e : fs::directory_iterator(dir / "corpus" / "docs")) {
    importArgv.push_back(e.path().string());
  }
  const std::string store = (dir / "store").string();
  run(importArgv, {{"QUIBBET_DATADIR", store}});
  long long entries =
      static_cast<long long>(shape.files) * shape.entriesPerFile + 100 + (quick ? 1000 : 10000);

  // An index of a million lines (no entry files: -s reads the index alone).
  const fs::path bigStore = dir / "index";
  fs::create_directories(bigStore);
  const int lines = quick ? 100000 : 1000000;
  {
    std::ofstream out(bigStore / "comptable", std::ios::binary);
    for (int i = 0; i < lines; ++i)
      out << "Module" << i / 1000 << ",function" << i % 1000 << "\r\n";
  }
  const double indexMiB = fs::file_size(bigStore / "comptable") / (1024.0 * 1024.0);

  const Env inStore{{"QUIBBET_DATADIR", store}};
  const Env inBigStore{{"QUIBBET_DATADIR", bigStore.string()}};
  unsigned cores = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::printf("store: %lld entries in %d modules; index: %d lines, %.1f MiB; %u threads\n", entries,
              shape.files + 2, lines, indexMiB, cores);

  const Side apropos{{lookup, "-k", "needle"}, inStore};
  const Side sequential{{lookup, "-k", "needle"},
                        {{"QUIBBET_DATADIR", store}, {"QUIBBET_THREADS", "1"}}};
  if (have("rg")) {
    print("-k needle / rg -l -i -F needle",
          pair(apropos, {{"rg", "-l", "-i", "-F", "needle", store}, {}}, pairs), "<= 1.5");
  } else {
    std::printf("-k against ripgrep: no rg here (apt-get install ripgrep)\n");
  }
  print("-k needle / the same on one thread", pair(apropos, sequential, pairs), "< 1");
  const std::string index = (bigStore / "comptable").string();
  print("-s ction99 / grep -c -i -F ction99",
        pair({{lookup, "-s", "ction99"}, inBigStore},
             {{"grep", "-c", "-i", "-F", "ction99", index}, {}}, pairs),
        "<= 1");
  // The same size of index with names made of syllables, as documentation's
  // words are: a pattern of them finds its letters in every name.
  const fs::path syllableStore = dir / "syllables";
  fs::create_directories(syllableStore);
  {
    const char* syllables[] = {"ka",  "lo",  "mi",  "ne", "ru", "sa", "ti", "vo", "xe",  "zu",
                               "bra", "cle", "dro", "fi", "gu", "ha", "jo", "pe", "qui", "wy"};
    std::ofstream out(syllableStore / "comptable", std::ios::binary);
    for (int i = 0; i < lines; ++i) {
      out << "Module" << i / 1000 << ",";
      for (int n = i * 7919 + 13, k = 0; k < 2 + i % 3; ++k, n /= 20) out << syllables[n % 20];
      out << "\r\n";
    }
  }
  print(
      "-s kalo / grep -c -i -F kalo, syllable names",
      pair({{lookup, "-s", "kalo"}, {{"QUIBBET_DATADIR", syllableStore.string()}}},
           {{"grep", "-c", "-i", "-F", "kalo", (syllableStore / "comptable").string()}, {}}, pairs),
      "<= 1");
  // Long names whose every letter but one is the pattern's first: the
  // fuzzy span is found in one walk over each name.
  const fs::path longStore = dir / "long";
  fs::create_directories(longStore);
  {
    std::ofstream out(longStore / "comptable", std::ios::binary);
    const std::string name = std::string(240, 'a') + "xb";
    for (int i = 0; i < (quick ? 10000 : 100000); ++i)
      out << "Long" << i / 1000 << "," << name << "\r\n";
  }
  const std::string longIndex = (longStore / "comptable").string();
  print("-s ab, 100,000 names of 242 letters / grep",
        pair({{lookup, "-s", "ab"},
              {{"QUIBBET_DATADIR", longStore.string()}, {"QUIBBET_THREADS", "1"}}},
             {{"grep", "-c", "-i", "-F", "ab", longIndex}, {}}, pairs),
        "none (before: 3.9 s)");
  print(
      "MODULE NAME: 10,000-entry / 100-entry module",
      pair({{lookup, "Large", "entry57"}, inStore}, {{lookup, "Small", "entry57"}, inStore}, pairs),
      "1 (no listing)");
  // One entry of about 40 MB, many of its letters the first of the word,
  // never the word: the search must stay linear in the text.
  const fs::path hugeStore = dir / "huge";
  fs::create_directories(hugeStore / "Huge");
  const fs::path hugeEntry = hugeStore / "Huge" / "big";
  {
    std::ofstream out(hugeEntry, std::ios::binary);
    out << "big x\r\n";
    const long long bytes = quick ? (4LL << 20) : (40LL << 20);
    const std::string line = "    nnnnnnnn needl needl-less neeedle needl nnedle n n n n\r\n";
    for (long long written = 0; written < bytes; written += static_cast<long long>(line.size())) {
      out << line;
    }
    std::ofstream(hugeStore / "comptable", std::ios::binary) << "Huge,big\r\n";
  }
  print("-k needle, one 40 MB entry / grep -c -i -F",
        pair({{lookup, "-k", "needle"}, {{"QUIBBET_DATADIR", hugeStore.string()}}},
             {{"grep", "-c", "-i", "-F", "needle", hugeEntry.string()}, {}}, pairs),
        "<= 3");
  // One entry of 37 MB whose text is full of the word's letters (t, h, e)
  // but not of its rarest: the search scans for that one, as ripgrep does.
  const fs::path loremStore = dir / "lorem";
  fs::create_directories(loremStore / "Lorem");
  const fs::path loremEntry = loremStore / "Lorem" / "text";
  {
    std::ofstream out(loremEntry, std::ios::binary);
    out << "text x\r\n";
    const long long bytes = quick ? (4LL << 20) : 37LL * 1000 * 1000;
    const std::string line = "    lorem ipsum dolor sit amet tt\r\n";
    for (long long written = 0; written < bytes; written += static_cast<long long>(line.size())) {
      out << line;
    }
    out << "    ultimus\r\n";  // a word of common letters only, at the end
    std::ofstream(loremStore / "comptable", std::ios::binary) << "Lorem,text\r\n";
  }
  if (have("rg")) {
    print("-k thexyz, one 37 MB entry / rg -ci thexyz",
          pair({{lookup, "-k", "thexyz"}, {{"QUIBBET_DATADIR", loremStore.string()}}},
               {{"rg", "-c", "-i", "thexyz", loremEntry.string()}, {}}, pairs),
          "<= 1.5");
    // Every letter of the word is common in the text: the scan looks for
    // two of them at once.
    print("-k ultimus, the same entry / rg -ci ultimus",
          pair({{lookup, "-k", "ultimus"}, {{"QUIBBET_DATADIR", loremStore.string()}}},
               {{"rg", "-c", "-i", "ultimus", loremEntry.string()}, {}}, pairs),
          "<= 1.5");
  }
  // Into a new directory each time, and over the previous export, whose
  // files it then leaves alone.
  const std::string site = (dir / "site").string();
  print("--html DIR (new) / -k needle over the store",
        pair({{lookup, "--html", site}, inStore, [&] { fs::remove_all(site); }}, apropos, pairs),
        "<= 1.5");
  print("--html DIR (over the last) / -k needle",
        pair({{lookup, "--html", site}, inStore}, apropos, pairs), "<= 1.5");
  std::printf("memory goals: -s <= index + 16 MiB = %.1f MiB; -k <= 16 MiB + %u x largest entry\n",
              indexMiB + 16, cores);
  return 0;
}

}  // namespace quibbet::bench
