#include "SiteBench.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Measure.h"

namespace quibbet::bench {

namespace fs = std::filesystem;

namespace {

// Pseudo-words of a language of 20,000 words, Zipf-like: a few common,
// most rare, as documentation has them.
class Words {
 public:
  explicit Words(unsigned seed) : random_(seed) {
    const char* syllables[] = {"ka",  "lo",  "mi",  "ne", "ru", "sa", "ti", "vo", "xe",  "zu",
                               "bra", "cle", "dro", "fi", "gu", "ha", "jo", "pe", "qui", "wy"};
    for (int i = 0; i < 20000; ++i) {
      std::string word;
      int n = i, length = 1 + i % 4;
      for (int k = 0; k <= length; ++k) {
        word += syllables[n % 20];
        n = n / 20 + k * 7 + 3;
      }
      words_.push_back(word);
    }
  }
  const std::string& next() {
    // The rank of a word is about 1 / u of a uniform u: a Zipf law.
    std::uniform_real_distribution<double> u(0.00005, 1.0);
    std::size_t rank = static_cast<std::size_t>(1.0 / u(random_)) - 1;
    return words_[rank % words_.size()];
  }

 private:
  std::mt19937 random_;
  std::vector<std::string> words_;
};

void writeModule(const fs::path& file, int entries, Words& words, int& number) {
  std::ofstream out(file, std::ios::binary);
  for (int e = 0; e < entries; ++e, ++number) {
    out << words.next() << "_" << number << " " << words.next() << " " << words.next() << "\n";
    // About 400 bytes of text an entry, in lines of some 70.
    for (int line = 0; line < 5; ++line) {
      out << "   ";
      for (int w = 0; w < 9; ++w) out << " " << words.next();
      out << ".\n";
    }
  }
}

}  // namespace

int makeStore(const std::string& importer, const fs::path& dir, int modules, int biggest, int total,
              const std::vector<std::pair<std::string, std::string>>& env) {
  fs::create_directories(dir / "docs");
  Words words(7);
  int number = 0;
  std::vector<std::string> importArgv{importer};
  for (int m = 0; m < modules; ++m) {
    const int entries = (total - biggest) / modules + (m < (total - biggest) % modules ? 1 : 0);
    const fs::path file = dir / "docs" / ("Module" + std::to_string(m));
    writeModule(file, entries, words, number);
    importArgv.push_back(file.string());
  }
  writeModule(dir / "docs" / "Biggest", biggest, words, number);
  importArgv.push_back((dir / "docs" / "Biggest").string());
  run(importArgv, env);
  // What the import left to write goes to the disk before anything is timed.
  ::sync();
  return number;
}

int siteBenchmark(const fs::path& programs, const std::string& measure, const fs::path& dir,
                  bool quick, bool pagefind) {
  const std::string importer = (programs / "quibbet").string();
  const std::string lookup = (programs / "quibbet-lookup").string();
  // 1,006 modules of 79 or 80 entries and one of 20,000: 100,000 entries.
  const int modules = quick ? 40 : 1006;
  const int biggest = quick ? 2500 : 20000;
  const std::string store = (dir / "store").string();
  const std::vector<std::pair<std::string, std::string>> env{{"QUIBBET_DATADIR", store}};
  const int number = makeStore(importer, dir, modules, biggest, quick ? 5500 : 100000, env);

  const std::string site = (dir / "site").string();
  const std::string output = (dir / "output").string();
  // Into a new directory each time (removed untimed), then over the
  // previous export; -k after each. The ratios are medians of pairs.
  std::vector<double> fresh, over, aproposes, freshRatios, overRatios;
  for (int i = 0; i < (quick ? 1 : 5); ++i) {
    fs::remove_all(site);
    ::sync();
    fresh.push_back(run({lookup, "--html", site}, env, {0}, output).seconds);
    aproposes.push_back(run({lookup, "-k", "needle"}, env, {0, 1}, output).seconds);
    freshRatios.push_back(fresh.back() / aproposes.back());
    over.push_back(run({lookup, "--html", site}, env, {0}, output).seconds);
    aproposes.push_back(run({lookup, "-k", "needle"}, env, {0, 1}, output).seconds);
    overRatios.push_back(over.back() / aproposes.back());
  }
  std::printf("store: %d entries in %d modules, the biggest of %d\n", number, modules + 1, biggest);
  std::printf("%-44s %.3f  (%.3f s vs %.3f s)  goal <= 1.5\n", "--html DIR (new) / -k needle",
              median(freshRatios), median(fresh), median(aproposes));
  std::printf("%-44s %.3f  (%.3f s vs %.3f s)  goal <= 1.5\n", "--html DIR (over the last) / -k",
              median(overRatios), median(over), median(aproposes));
  std::fflush(stdout);
  std::string command = "'" + measure + "' '" + site + "'";
  if (quick) command += " --quick";
  if (pagefind) command += " --pagefind '" + (dir / "pagefind").string() + "'";
  int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  // The first screens of the biggest module, at any page and anchor; then
  // real documentation, from what the machine has.
  const std::string real = std::string(QUIBBET_SITE_REAL);
  const std::string flag = quick ? " --quick" : "";
  std::fflush(stdout);
  status = std::system(("'" + real + "' screens '" + site + "' Biggest" + flag).c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  status = std::system(
      ("'" + real + "' docs '" + programs.string() + "' '" + (dir / "real").string() + "'" + flag)
          .c_str());
  if (quick || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  // The keystrokes again at twice the entries.
  const fs::path twice = dir / "twice";
  const std::vector<std::pair<std::string, std::string>> twiceEnv{
      {"QUIBBET_DATADIR", (twice / "store").string()}};
  const int more = makeStore(importer, twice, 2 * modules, 2 * biggest, 200000, twiceEnv);
  run({lookup, "--html", (twice / "site").string()}, twiceEnv, {0}, output);
  std::printf("store: %d entries in %d modules, the biggest of %d\n", more, 2 * modules + 1,
              2 * biggest);
  std::fflush(stdout);
  command = "'" + measure + "' '" + (twice / "site").string() + "' --keys-only";
  status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace quibbet::bench
