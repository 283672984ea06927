/*
 * Checks the way from an errno value to what the user reads: the kind it maps to, the text of an
 * IOError, and the report and exit status that runReportingFailures makes of an exception. Off
 * Windows the first test provokes real failures in a temporary directory and on a pipe; the later
 * ones feed in errno values or exceptions by hand. The report tests catch standard error in a
 * FakePlatform, built afresh for each case.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/Failure.h"
#include "report/FailureReport.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"
#include "support/Utils.h"

namespace quibbet {
namespace {

#ifndef _WIN32
// The C library's own failures, made for real, read as the kinds a user
// would expect of them: a wrong row of the mapping shows here, however the
// table is written.
TEST(Failure, TheSystemsOwnFailuresReadAsTheirKinds) {
  // mkdtemp writes the final name over the X's in place, so this has to be a writable array, and
  // dir is copied from it after the call.
  char dirTemplate[] = "/tmp/quibbet-failure-XXXXXX";
  ASSERT_NE(::mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate, file = dir + "/file", sub = dir + "/sub";
  ::close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600));
  ::mkdir(sub.c_str(), 0700);
  ::close(::open((sub + "/inside").c_str(), O_CREAT | O_WRONLY, 0600));
  // The read end stays open through the table, where the seek needs a live pipe to fail with
  // ESPIPE, and is closed afterwards to make the write fail.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  struct Case {
    const char* what;
    std::function<int()> call;  // -1 with errno set
    const char* kind;
  };
  // The calls run later, in the loop, and rely on what was set up above: sub holds a file so that
  // rmdir fails, and file is a plain file so that a path below it fails with ENOTDIR.
  const Case cases[] = {
      {"open a missing file", [&] { return ::open((dir + "/none").c_str(), O_RDONLY); },
       "does not exist"},
      {"open below a missing directory",
       [&] { return ::open((dir + "/none/x").c_str(), O_CREAT | O_WRONLY, 0600); },
       "does not exist"},
      {"make a directory that is there", [&] { return ::mkdir(sub.c_str(), 0700); },
       "already exists"},
      {"create a file exclusively where one is",
       [&] { return ::open(file.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600); }, "already exists"},
      {"open a directory to write", [&] { return ::open(sub.c_str(), O_WRONLY); },
       "inappropriate type"},
      {"open below a file", [&] { return ::open((file + "/x").c_str(), O_RDONLY); },
       "inappropriate type"},
      {"remove a directory that holds a file", [&] { return ::rmdir(sub.c_str()); },
       "unsatisified constraints"},
      {"a name over the system's length",
       [&] { return ::open((dir + "/" + std::string(5000, 'a')).c_str(), O_RDONLY); },
       "invalid argument"},
      {"a closed descriptor", [] { return static_cast<int>(::write(-1, "x", 1)); },
       "invalid argument"},
      {"seek on a pipe", [&] { return static_cast<int>(::lseek(pipeEnds[0], 0, SEEK_SET)); },
       "unsupported operation"},
      {"a move to another file system",
       [&] { return ::rename(file.c_str(), "/proc/self/quibbet-test"); }, "unsupported operation"},
  };
  for (const Case& c : cases) {
    // A call sets errno when it fails, so a value left by the case before must not pass for this
    // one's. It is copied right after the call because close and the test macros may change it.
    errno = 0;
    const int result = c.call();
    const int errnum = errno;
    if (result >= 0) ::close(result);
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_EQ(kindText(kindFromErrno(errnum)), c.kind) << c.what << ": " << std::strerror(errnum);
  }
  // A write to a pipe nobody reads, SIGPIPE ignored, as the reader's output.
  ::close(pipeEnds[0]);
  ::signal(SIGPIPE, SIG_IGN);
  // With no reader left and the signal ignored, write returns -1 with EPIPE; under the signal's
  // default action the test process would end here.
  errno = 0;
  EXPECT_EQ(::write(pipeEnds[1], "x", 1), -1);
  EXPECT_EQ(kindText(kindFromErrno(errno)), std::string("resource vanished"));
  ::signal(SIGPIPE, SIG_DFL);
  ::close(pipeEnds[1]);
  std::filesystem::remove_all(dir);
}
#endif

// The errors a caller acts on, each by its kind, and those with no kind of
// their own.
TEST(Failure, KindsCallersActOn) {
  // EAGAIN shares its kind with ENOSPC and ENOMEM, not with EBUSY, so a caller acting on "resource
  // exhausted" gets all three.
  const std::pair<int, const char*> cases[] = {
      {ENOSPC, "resource exhausted"},  // the updater frees the disk on it
      {ENOMEM, "resource exhausted"}, {EAGAIN, "resource exhausted"},
      {EDEADLK, "resource busy"},     {EBUSY, "resource busy"},
      {EACCES, "permission denied"},  {EPERM, "permission denied"},
      {EROFS, "permission denied"},   {EINTR, "interrupted"},
      {EIO, "hardware fault"},        {0, "failed"},
      {ECONNRESET, "failed"},
  };
  for (const auto& [errnum, text] : cases) {
    EXPECT_EQ(kindText(kindFromErrno(errnum)), text) << std::strerror(errnum);
  }
}

TEST(Failure, Renderings) {
  const std::string enoent = std::strerror(ENOENT);
  struct Case {
    IOError error;
    std::string rendering;
  };
  // The order is path, operation, kind, then the detail in brackets. An absent part takes its
  // separator along: no detail means no brackets, and with neither path nor operation the kind
  // stands alone. The system's own wording comes from strerror, so the rows hold whatever text the
  // C library uses.
  const Case cases[] = {
      {ioErrorFromErrno("openFile", "notes.txt", ENOENT),
       "notes.txt: openFile: does not exist (" + enoent + ")"},
      {ioErrorFromErrno("createDirectory", "C:\\db", EEXIST),
       "C:\\db: createDirectory: already exists (" + std::string(std::strerror(EEXIST)) + ")"},
      {IOError(IOErrorKind::NoSuchThing, "getEnv", "QUIBBET_DATADIR", "no environment variable"),
       "QUIBBET_DATADIR: getEnv: does not exist (no environment variable)"},
      {userError("m"), "user error (m)"},
      {IOError(IOErrorKind::HardwareFault, "readFile", "f", ""), "f: readFile: hardware fault"},
      {IOError(IOErrorKind::OtherError, "", std::nullopt, ""), "failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.what(), c.rendering);
}

TEST(FailureReport, ProgramName) {
  // The name is what follows the last separator, "\\" or "/", even when a path mixes them. An
  // extension stays, and a path that ends in a separator gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"tool.exe", "tool.exe"},
      {"C:\\bin\\tool", "tool"},
      {"./build/quibbet", "quibbet"},
      {"C:\\a/b\\c/tool", "tool"},
      {"dir\\", ""},
  };
  for (const auto& [invocation, name] : cases) {
    EXPECT_EQ(report::programName(invocation), name) << invocation;
  }
}

TEST(FailureReport, EachSortHasItsOwnReport) {
  struct Case {
    const char* label;
    std::function<void()> body;
    std::string standardError;
    int status;
  };
  const std::string enoent = std::strerror(ENOENT);
  // A program error ends in one line end and an I/O error in two. What errorExit prints carries no
  // program name, and a bare ExitRequest prints nothing but passes its status on.
  const Case cases[] = {
      {"no failure", [] {}, "", 0},
      {"program error", [] { throw ProgramError("concatPath []"); }, "tool: concatPath []\n", 1},
      {"I/O error", [] { throw ioErrorFromErrno("openFile", "notes.txt", ENOENT); },
       "tool: notes.txt: openFile: does not exist (" + enoent + ")\n\n", 1},
      {"exit request", [] { Utils::errorExit("bye"); }, "bye\n", 1},
      {"exit request, other status", [] { throw ExitRequest(3); }, "", 3},
      {"errorExit, empty message", [] { Utils::errorExit(""); }, "\n", 1},
      {"errorExit, two lines", [] { Utils::errorExit("one\ntwo"); }, "one\ntwo\n", 1},
  };
  for (const Case& c : cases) {
    testing::FakePlatform fake;
    EXPECT_EQ(report::runReportingFailures("tool", c.body), c.status) << c.label;
    EXPECT_EQ(fake.standardError, c.standardError) << c.label;
  }
}

}  // namespace
}  // namespace quibbet
