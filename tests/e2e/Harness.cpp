/*
 * Runs the built programs in throwaway directories and composes the output they are expected to
 * give. A Sandbox owns one temporary directory; its run, lookup and update functions fill a
 * RunOptions and end in the runProgram overload that settles the working directory and calls
 * runProcess. The string builders put expected reports together from the program's name, kNl and
 * the platform's own error texts, for comparison with a RunResult. Outside Windows, two more
 * drivers run the lookup in a pseudo-terminal and kill a program at one system call after another.
 */
#include "e2e/Harness.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <windows.h>
#else
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quibbet::e2e {

namespace fs = std::filesystem;

namespace {

// A relative path with "/" in the program's own byte form: on Windows the
// ANSI code page, which the C runtime's narrow calls use.
std::string narrowName(const fs::path& path) {
#ifdef _WIN32
  std::wstring wide = path.generic_wstring();
  // The first call only measures. The length is passed explicitly, so the count holds no
  // terminating null and the string gets its exact size.
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, nullptr);
  std::string name(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), name.data(), n,
                      nullptr, nullptr);
  return name;
#else
  return path.generic_string();
#endif
}

}  // namespace

// On Windows "db/Lists/sort" becomes "db\Lists\sort"; elsewhere the path comes back unchanged.
std::string hp(std::string_view path) {
  std::string host(path);
  if (kWindows) {
    for (char& c : host) {
      if (c == '/') c = '\\';
    }
  }
  return host;
}

// Asked of the C library at run time, so expected reports follow the platform's wording.
std::string sysText(int errnum) { return std::strerror(errnum); }

std::string programErrorReport(std::string_view message) {
  return std::string(kProgram) + ": " + std::string(message) + kNl;
}

// Ends in two line ends, one more than programErrorReport: an empty line follows the report, and
// expectFailure compares it too.
std::string ioErrorReport(std::string_view rendering) {
  return std::string(kProgram) + ": " + std::string(rendering) + kNl + kNl;
}

// On Linux, ("db/M", "openFile", "permission denied", EACCES) gives "db/M: openFile: permission
// denied (Permission denied)": the kind is the caller's, the bracketed text the system's.
std::string errnoRendering(std::string_view file, std::string_view op, std::string_view kind,
                           int errnum) {
  return std::string(file) + ": " + std::string(op) + ": " + std::string(kind) + " (" +
         sysText(errnum) + ")";
}

std::string executablePathTooLongDetail() {
#ifdef _WIN32
  char* text = nullptr;
  // The system allocates this buffer, so it must go back through LocalFree once copied. On failure
  // the pointer stays null and the message is empty.
  FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_INSUFFICIENT_BUFFER, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
  std::string message = text ? text : "";
  if (text) LocalFree(text);
  // System messages end in a line break, which would split the report before the error code.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  // The code is in hexadecimal: 7a is 122, ERROR_INSUFFICIENT_BUFFER.
  return "GetModuleFileName: " + message + " (error code: 7a)";
#else
  // Hexadecimal here too: 24 is 36, Linux's ENAMETOOLONG.
  return "GetModuleFileName: " + sysText(ENAMETOOLONG) + " (error code: 24)";
#endif
}

std::string openDirectoryRendering(std::string_view file) {
  if (kWindows) return errnoRendering(file, "openFile", "permission denied", EACCES);
  return std::string(file) + ": openFile: inappropriate type (is a directory)";
}

std::string programPath() { return (fs::path(selfDirectory()) / kProgram).string(); }

std::string lookupPath() { return (fs::path(selfDirectory()) / kLookup).string(); }

std::string updatePath() { return (fs::path(selfDirectory()) / kUpdate).string(); }

std::string lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(kNl);
  return text;
}

// Needs a sandbox without a copy of the examples, since fs::copy refuses to overwrite files. A
// failed ASSERT_EQ returns from this function only; the calling test goes on.
void importExamples(const Sandbox& box) {
  fs::copy(fs::path(selfDirectory()) / "examples", box.root() / "examples");
  RunResult r = box.run({hp("examples/Lists"), hp("examples/Text.Util"), hp("examples/Geometry")});
  ASSERT_EQ(r.status, 0) << r.err;
}

Sandbox::Sandbox() {
  std::random_device seed;
  std::mt19937_64 random(seed());
  root_ = fs::temp_directory_path() / ("quibbet-e2e-" + std::to_string(random()));
  fs::create_directories(root_);
}

Sandbox::~Sandbox() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

// Creates missing parent directories and replaces an existing file. Binary mode keeps the line
// ends exactly as given.
void Sandbox::write(const std::string& relative, std::string_view bytes) const {
  fs::path path = root_ / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as empty text, so a test that must tell missing from empty
// has to check existence itself.
std::string Sandbox::read(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Sandbox::mkdir(const std::string& relative) const { fs::create_directories(root_ / relative); }

// Maps names, relative to the sandbox root even for a subtree, to contents; directories end in "/"
// and map to empty text. A missing base gives an empty map.
std::map<std::string, std::string> Sandbox::tree(const std::string& relative) const {
  std::map<std::string, std::string> files;
  fs::path base = relative.empty() ? root_ : root_ / relative;
  if (!fs::exists(base)) return files;
  // The iterator below does not yield the base itself, so it is entered here.
  if (!relative.empty()) files[relative + (fs::is_directory(base) ? "/" : "")] = read(relative);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
    fs::path relativePath = entry.path().lexically_relative(root_);
    std::string name = narrowName(relativePath);
    // is_directory follows links, hence the second test: a link to a directory ends as
    // "<special>", while a link to a regular file is recorded with its target's bytes.
    if (entry.is_directory() && !entry.is_symlink()) {
      files[name + "/"] = "";
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      files[name] = bytes.str();
    } else {
      files[name] = "<special>";
    }
  }
  return files;
}

RunResult Sandbox::run(const std::vector<std::string>& args,
                       std::map<std::string, std::optional<std::string>> env,
                       long long fileSizeLimit) const {
  RunOptions options;
  options.env = std::move(env);
  options.fileSizeLimit = fileSizeLimit;
  return runWith(args, std::move(options));
}

RunResult Sandbox::runWith(const std::vector<std::string>& args, RunOptions options) const {
  // emplace leaves an existing key alone, so a QUIBBET_DATADIR set by the test wins over this
  // default.
  options.env.emplace("QUIBBET_DATADIR", "db");
  return runProgram(programPath(), args, std::move(options));
}

RunResult Sandbox::lookup(const std::vector<std::string>& args,
                          std::map<std::string, std::optional<std::string>> env) const {
  RunOptions options;
  options.env = std::move(env);
  options.env.emplace("QUIBBET_DATADIR", "db");
  return runProgram(lookupPath(), args, std::move(options));
}

RunResult Sandbox::update(const std::vector<std::string>& args,
                          std::map<std::string, std::optional<std::string>> env) const {
  RunOptions options;
  options.env = std::move(env);
  options.env.emplace("QUIBBET_DATADIR", "db");
  return runProgram(updatePath(), args, std::move(options));
}

RunResult Sandbox::runProgram(const std::string& exe, const std::vector<std::string>& args,
                              std::map<std::string, std::optional<std::string>> env) const {
  RunOptions options;
  options.env = std::move(env);
  return runProgram(exe, args, std::move(options));
}

RunResult Sandbox::runProgram(const std::string& exe, const std::vector<std::string>& args,
                              RunOptions options) const {
  // The default "db" store is relative, so it lies inside the sandbox unless the test chose
  // another directory.
  if (options.cwd.empty()) options.cwd = root_.string();
  return runProcess(exe, args, options);
}

void expectSuccess(const RunResult& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

void expectFailure(const RunResult& r, const std::string& report) {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, report);
}

#ifndef _WIN32
std::string inTerminal(const Sandbox& box, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env, int rows) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = rows == 0 ? 0 : 80;  // a terminal that tells no size
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (chdir(box.root().c_str()) != 0) _exit(127);
    // Defaults come first, so that the caller's env can override them, a pager included.
    setenv("QUIBBET_DATADIR", "db", 1);
    unsetenv("PAGER");
    unsetenv("QUIBBET_PAGER");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(lookupPath().c_str())};
    std::string program = lookupPath();
    argv[0] = program.data();
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails. _exit ends the child without running the exit handlers or
    // flushing the buffers it inherited from the test process.
    _exit(127);
  }
  std::string shown;
  char buffer[4096];
  // Reads until the terminal closes; Linux reports that as an error, not as end of file, and both
  // end the loop. Waiting for the child first could hang, as it blocks once the terminal's buffer
  // is full.
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
  close(master);
  waitpid(pid, nullptr, 0);
  std::string text;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    // The terminal turns each line feed into CR LF. Only that pair is undone: "a\r\nb\rc" becomes
    // "a\nb\rc".
    if (!(shown[i] == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n'))
      text.push_back(shown[i]);
  }
  return text;
}

// Returns how many runs ended with a nonzero status, or -1 when strace cannot be run. The first
// run goes untouched to count the calls; then each counted call gets a run of its own.
int forEachKill(const std::function<void(const Sandbox&)>& seed, const std::string& exe,
                const std::vector<std::string>& args, const RunOptions& options,
                const std::function<void(const Sandbox&, const std::string&)>& check) {
  if (std::system("strace -V >/dev/null 2>&1") != 0) return -1;
  // The calls a whole run makes, counted by name.
  std::map<std::string, int> calls;
  {
    Sandbox box;
    seed(box);
    std::vector<std::string> traced = {"-f", "-o", "trace", exe};
    traced.insert(traced.end(), args.begin(), args.end());
    RunResult r = box.runProgram("/usr/bin/strace", traced, options);
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream trace(box.read("trace"));
    for (std::string line; std::getline(trace, line);) {
      // With -f a line starts with the process id: "1234 rename(..." yields "rename". Lines
      // without a parenthesis, such as exit notices, are skipped.
      std::size_t start = line.find_first_not_of("0123456789 ");
      std::size_t paren = line.find('(', start);
      if (start == std::string::npos || paren == std::string::npos) continue;
      ++calls[line.substr(start, paren - start)];
    }
  }
  EXPECT_GT(calls["rename"], 0);
  int killed = 0;
  for (const auto& [name, count] : calls) {
    if (name == "exit_group") continue;
    for (int k = 1; k <= count; ++k) {
      // A fresh, newly seeded sandbox each time, so nothing left by one killed run reaches the
      // next.
      Sandbox box;
      seed(box);
      // Kills at the k-th call of that name: a count of 3 for rename gives three runs, labelled
      // "rename #1" to "rename #3".
      std::vector<std::string> traced = {
          "-f", "-o", "/dev/null", "--inject=" + name + ":signal=KILL:when=" + std::to_string(k),
          exe};
      traced.insert(traced.end(), args.begin(), args.end());
      // strace ends the way its traced program did, so a kill shows as a nonzero status. The check
      // runs either way.
      if (box.runProgram("/usr/bin/strace", traced, options).status != 0) ++killed;
      check(box, name + " #" + std::to_string(k));
    }
  }
  return killed;
}
#endif

}  // namespace quibbet::e2e
