/*
 * Times the interactive finder from a key typed to the screen drawn and to its text matches shown.
 * finderBenchmark builds a store, starts quibbet-lookup through Finder in a child process on a
 * pseudo-terminal, and types queries one key at a time. After a key it waits for the frame, then
 * for the texts, and keeps both times for the closing medians and 95th percentiles. A missed
 * answer to a query's key ends the run with 1.
 */
#include "FinderBench.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "Measure.h"
#include "SiteBench.h"

namespace quibbet::bench {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The queries the site benchmark types, in the same made-up language.
const char* const kQueries[] = {"kalomi", "sarutivo", "brafi", "zuxe",
                                "quipe",  "nekalo",   "hajo",  "mise"};

// The finder in a pseudo-terminal of 120 by 40, and what it writes.
class Finder {
 public:
  Finder(const std::string& lookup, const std::string& store) {
    struct winsize size {};
    size.ws_col = 120;
    size.ws_row = 40;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      ::setenv("QUIBBET_DATADIR", store.c_str(), 1);
      ::setenv("TERM", "xterm", 1);
      ::execl(lookup.c_str(), lookup.c_str(), "-i", static_cast<char*>(nullptr));
      // Reached just when execl fails; _Exit skips the exit handlers and stdio buffers that the
      // child copied from its parent.
      std::_Exit(127);
    }
  }
  ~Finder() {
    // The key goes out before waitpid, which blocks until the child has ended.
    type("\x1b");
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(master_);
  }

  void type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }

  // Reads until the written bytes since the last call match `until`; the
  // time it came, or nullopt after 10 s.
  std::optional<Clock::time_point> waitFor(const std::regex& until) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      // Searching what has gathered so far, not just the latest read, finds a sequence split
      // between two reads.
      if (std::regex_search(seen_, until)) {
        seen_.clear();
        return Clock::now();
      }
      const int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return std::nullopt;
      struct pollfd wait {
        master_, POLLIN, 0
      };
      // A timeout or an interrupted poll goes round again, where the deadline decides; left is
      // worked out afresh, so many small reads do not stretch the 10 s.
      if (::poll(&wait, 1, left) <= 0) continue;
      char bytes[65536];
      const ssize_t n = ::read(master_, bytes, sizeof bytes);
      if (n <= 0) return std::nullopt;
      seen_.append(bytes, static_cast<std::size_t>(n));
    }
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string seen_;
};

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double percentile95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For 40 values this takes index 38, the second largest. The sort works on a copy, so the
  // caller's order stands.
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

}  // namespace

int finderBenchmark(const fs::path& programs, const fs::path& dir, bool quick) {
  const std::string importer = (programs / "quibbet").string();
  const std::string lookup = (programs / "quibbet-lookup").string();
  const std::string store = (dir / "store").string();
  const int entries = makeStore(importer, dir, quick ? 40 : 1006, quick ? 2500 : 20000,
                                quick ? 5500 : 100000, {{"QUIBBET_DATADIR", store}});
  // A frame ends by showing the cursor; the texts are in once the status
  // counts them.
  const std::regex frame("\x1b\\[\\?25h"), texts("[0-9]+ in the texts");
  std::vector<double> toNames, toTexts;
  {
    Finder finder(lookup, store);
    // Waiting for the first frame keeps start-up out of the first key's time.
    if (!finder.waitFor(frame)) {
      std::fprintf(stderr, "quibbet-bench: the finder drew nothing\n");
      return 1;
    }
    for (const char* query : kQueries) {
      for (const char* c = query; *c != '\0'; ++c) {
        const Clock::time_point typed = Clock::now();
        finder.type(std::string(1, *c));
        const std::optional<Clock::time_point> drawn = finder.waitFor(frame);
        if (!drawn) return 1;
        toNames.push_back(milliseconds(*drawn - typed));
        const std::optional<Clock::time_point> found = finder.waitFor(texts);
        if (!found) return 1;
        // Counted from the key press, not from the frame, so it includes the time to draw.
        toTexts.push_back(milliseconds(*found - typed));
      }
      finder.type("\x15");  // Ctrl-U: the next query from an empty line
      // Takes in the emptied line's frame, which could otherwise pass for the answer to the next
      // query's first key.
      finder.waitFor(frame);
      if (quick) break;
    }
  }
  std::printf(
      "store: %d generated entries; quibbet-lookup -i in a 120 x 40 pseudo-terminal, %zu keys\n",
      entries, toNames.size());
  std::printf("%-44s %.1f / %.1f ms  goal p95 <= 16 ms\n", "key to the screen drawn, median / p95",
              median(toNames), percentile95(toNames));
  std::printf("%-44s %.1f / %.1f ms\n", "key to its texts drawn, median / p95", median(toTexts),
              percentile95(toTexts));
  return 0;
}

}  // namespace quibbet::bench
