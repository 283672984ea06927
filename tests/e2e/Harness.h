// The end-to-end harness: a temporary directory per test, the program run in
// it, and every file of it read back byte for byte. Everything that differs
// between the Windows and the Linux build is stated here, once.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/Process.h"

namespace quibbet::e2e {

#ifdef _WIN32
inline constexpr bool kWindows = true;
inline constexpr const char* kProgram = "quibbet.exe";
inline constexpr const char* kLookup = "quibbet-lookup.exe";
inline constexpr const char* kUpdate = "quibbet-update.exe";
inline constexpr const char* kNl = "\r\n";  // standard error is in text mode
#else
inline constexpr bool kWindows = false;
inline constexpr const char* kProgram = "quibbet";
inline constexpr const char* kLookup = "quibbet-lookup";
inline constexpr const char* kUpdate = "quibbet-update";
inline constexpr const char* kNl = "\n";
#endif

// A path written with "/" in the host's own form: "\" on Windows. Reports
// show paths in this form on both builds.
std::string hp(std::string_view path);

// strerror's text for the number, as the program's C runtime gives it.
std::string sysText(int errnum);

// The report of a program error, and of an I/O error record.
std::string programErrorReport(std::string_view message);
std::string ioErrorReport(std::string_view rendering);

// The rendering of an errno failure of operation `op` on a host path.
std::string errnoRendering(std::string_view file, std::string_view op, std::string_view kind,
                           int errnum);

// The detail of the failed executable-path lookup for a path that does not
// fit 512 bytes.
std::string executablePathTooLongDetail();

// Opening a directory for reading: Windows refuses it itself.
std::string openDirectoryRendering(std::string_view file);

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();

  const std::filesystem::path& root() const { return root_; }

  // Writes bytes to a file under the sandbox, making its directories.
  void write(const std::string& relative, std::string_view bytes) const;
  std::string read(const std::string& relative) const;
  void mkdir(const std::string& relative) const;

  // Every file under `relative`, keyed by its path with "/", and every
  // directory as its path followed by "/".
  std::map<std::string, std::string> tree(const std::string& relative = "") const;

  // Runs the program with the sandbox as current directory and the store in
  // "db" unless `env` says otherwise.
  RunResult run(const std::vector<std::string>& args,
                std::map<std::string, std::optional<std::string>> env = {},
                long long fileSizeLimit = -1) const;
  // Runs the program with these options; cwd defaults to the sandbox.
  RunResult runWith(const std::vector<std::string>& args, RunOptions options) const;

  // Runs the lookup program, with the store in "db" unless `env` says otherwise.
  RunResult lookup(const std::vector<std::string>& args,
                   std::map<std::string, std::optional<std::string>> env = {}) const;
  // Runs the updater, with the store in "db" unless `env` says otherwise.
  RunResult update(const std::vector<std::string>& args,
                   std::map<std::string, std::optional<std::string>> env = {}) const;
  // Runs another program (a copy of ours) in the sandbox, with exactly the
  // environment changes given.
  RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                       std::map<std::string, std::optional<std::string>> env) const;
  RunResult runProgram(const std::string& exe, const std::vector<std::string>& args,
                       RunOptions options) const;

 private:
  std::filesystem::path root_;
};

// The programs under test, beside the test executable.
std::string programPath();
std::string lookupPath();
std::string updatePath();

// The lines, each ended as the console's text mode ends it (CR LF on
// Windows, LF on Linux).
std::string lines(const std::vector<std::string>& lines);

// Copies the sample documentation (copied beside the test executable at
// build time) into the sandbox's "examples" and imports it into "db".
void importExamples(const class Sandbox& box);

#ifndef _WIN32
// Runs the lookup with a pseudo-terminal of rows x 80 (0 x 0 for rows 0:
// a terminal that tells no size) as its standard
// output and standard error, in the environment given (PAGER and
// QUIBBET_PAGER unset unless given), and gives what the terminal showed,
// CR LF made LF.
std::string inTerminal(const Sandbox& box, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, int rows);

// The kill harness: a program run under strace, killed at one system call
// after another. forEachKill seeds a new sandbox, runs the program whole
// once to count its calls by name (the run must succeed), then for every
// call but exit_group, and every one of its times, seeds a sandbox anew,
// runs the program killed at that call and hands the sandbox and a label
// ("rename #2") to `check`. Returns how many runs were killed, or -1 when
// strace is missing (the caller skips, or fails under
// QUIBBET_REQUIRE_CHECKS).
int forEachKill(const std::function<void(const Sandbox&)>& seed, const std::string& exe,
                const std::vector<std::string>& args, const RunOptions& options,
                const std::function<void(const Sandbox&, const std::string&)>& check);
#endif

// Expects a clean success: status 0, nothing on either stream.
void expectSuccess(const RunResult& r);

// Expects status 1, nothing on standard output and exactly this report.
void expectFailure(const RunResult& r, const std::string& report);

}  // namespace quibbet::e2e
