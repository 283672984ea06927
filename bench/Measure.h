// What the benchmarks share: timing a program run with its peak memory, the
// median, and a scratch directory that the benchmark owns alone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quibbet::bench {

struct Run {
  double seconds;
  long peakKiB;
  int status;
};

// Runs argv[0] with these variables set, its standard output written to
// `output` (a real file: GNU grep stops at the first match when its output
// is /dev/null). Exits the benchmark when the program fails, unless the
// status is one of `allowed`.
Run run(const std::vector<std::string>& argv,
        const std::vector<std::pair<std::string, std::string>>& env = {},
        std::vector<int> allowed = {0}, const std::string& output = "/dev/null");

double median(std::vector<double> v);

// The directory a benchmark works in, and the only thing it ever removes:
// with a directory D given, a new subdirectory of D, where D must be empty
// or missing (a D with anything in it is refused); otherwise a new
// temporary directory. The destructor removes it, and D too when the
// benchmark made D.
class Scratch {
 public:
  explicit Scratch(const std::optional<std::filesystem::path>& dir);
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::filesystem::path> madeParent_;
};

}  // namespace quibbet::bench
