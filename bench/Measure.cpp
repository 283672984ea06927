/*
 * Runs programs under a clock and gives the benchmarks a directory to do it in. The clock spans
 * fork to wait4, and wait4 also reports the child's resource usage, so time and peak memory
 * describe the same process. A failed run or an unusable directory ends the whole benchmark with a
 * message on stderr, so callers get no error value to check.
 */
#include "Measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace quibbet::bench {

namespace fs = std::filesystem;

Run run(const std::vector<std::string>& argv,
        const std::vector<std::pair<std::string, std::string>>& env, std::vector<int> allowed,
        const std::string& output) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // A child killed by a signal has no exit status and counts as 128, which the default `allowed`
  // of {0} refuses.
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  if (std::find(allowed.begin(), allowed.end(), code) == allowed.end()) {
    std::fprintf(stderr, "quibbet-bench: %s failed (status %d)\n", argv[0].c_str(), code);
    std::exit(1);
  }
  return {seconds, usage.ru_maxrss, code};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  if (n == 0) return 0;
  // Sorted 1, 2, 3, 10 gives (2 + 3) / 2 = 2.5; sorted 1, 2, 10 gives 2.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

Scratch::Scratch(const std::optional<fs::path>& dir) {
  if (!dir) {
    std::string pattern = (fs::temp_directory_path() / "quibbet-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      std::perror("quibbet-bench: mkdtemp");
      std::exit(1);
    }
    // mkdtemp has replaced the XXXXXX in place, so the pattern is now the real path.
    path_ = pattern;
    return;
  }
  std::error_code error;
  if (fs::exists(*dir)) {
    if (!fs::is_directory(*dir) || !fs::is_empty(*dir)) {
      std::fprintf(stderr,
                   "quibbet-bench: %s is not an empty directory; give an empty or a new one\n",
                   dir->c_str());
      std::exit(2);
    }
  } else {
    fs::create_directories(*dir);
    // Set only when D was missing, so a D that existed before is left in place by the destructor.
    madeParent_ = *dir;
  }
  path_ = *dir / ("quibbet-bench-" + std::to_string(getpid()));
  fs::create_directory(path_);
}

Scratch::~Scratch() {
  // QUIBBET_BENCH_KEEP=1 keeps the stores and sites made, to look into.
  if (const char* keep = std::getenv("QUIBBET_BENCH_KEEP"); keep && std::string_view(keep) == "1") {
    std::fprintf(stderr, "quibbet-bench: kept %s\n", path_.c_str());
    return;
  }
  std::error_code ignored;
  fs::remove_all(path_, ignored);
  if (madeParent_) fs::remove(*madeParent_, ignored);  // only if it is empty again
}

}  // namespace quibbet::bench
