// Running the program under test as a child process, one implementation per
// platform.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quibbet::e2e {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd;
  // Variables to set, or to remove (nullopt), in the inherited environment.
  std::map<std::string, std::optional<std::string>> env;
  // POSIX only: a file-size limit in bytes, with SIGXFSZ ignored.
  long long fileSizeLimit = -1;
  // POSIX only: the most files the child may hold open at once.
  long long openFileLimit = -1;
  // POSIX only: the child's address-space limit in bytes (ulimit -v).
  long long addressSpaceLimit = -1;
  // Windows only: the arguments and environment values are UTF-8 and reach
  // the child in their wide form, as a console user types them.
  bool wide = false;
};

// Runs `exe` with argv[0] = exe and the given arguments, passed as they are
// (on Windows quoted only where needed, so that wildcards reach the child's
// start-up code). Standard output and error are captured byte for byte.
RunResult runProcess(const std::string& exe, const std::vector<std::string>& args,
                     const RunOptions& options);

#ifndef _WIN32
// Starts both commands at once and waits for both (POSIX only).
std::pair<RunResult, RunResult> runTogether(const std::string& exe,
                                            const std::vector<std::string>& argsA,
                                            const std::vector<std::string>& argsB,
                                            const RunOptions& options);
#endif

// The directory of the running test executable.
std::string selfDirectory();

}  // namespace quibbet::e2e
