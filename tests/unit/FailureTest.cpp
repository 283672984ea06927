/*
 * Checks failures from the error number to what the user sees: errno to kind, kind to rendered
 * line, and thrown failure to standard error text and exit status. The report tests capture that
 * text through a FakePlatform, and system messages come from strerror at run time, so no wording
 * of the platform is fixed here.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "report/FailureReport.h"
#include "support/Expect.h"
#include "base/Failure.h"
#include "support/FakePlatform.h"
#include "support/Utils.h"

namespace quibbet {
namespace {

TEST(Failure, KindsFromErrorNumbers) {
  // Several numbers share a kind, and those without one of their own, such as 0 and ECONNRESET,
  // fall to "failed". The texts are what users see, so a changed spelling in kindText must be
  // changed here too.
  const std::pair<int, const char*> cases[] = {
      {EEXIST, "already exists"},
      {ENOENT, "does not exist"},
      {ESRCH, "does not exist"},
      {ENXIO, "does not exist"},
      {ECHILD, "does not exist"},
      {EBUSY, "resource busy"},
      {EDEADLK, "resource busy"},
      {E2BIG, "resource exhausted"},
      {EAGAIN, "resource exhausted"},
      {ENOMEM, "resource exhausted"},
      {ENFILE, "resource exhausted"},
      {EMFILE, "resource exhausted"},
      {ENOSPC, "resource exhausted"},
      {EMLINK, "resource exhausted"},
      {ENOLCK, "resource exhausted"},
      {ENOTTY, "illegal operation"},
      {EPERM, "permission denied"},
      {EACCES, "permission denied"},
      {EFBIG, "permission denied"},
      {EROFS, "permission denied"},
      {ENOTEMPTY, "unsatisified constraints"},
      {ENOEXEC, "invalid argument"},
      {EBADF, "invalid argument"},
      {EINVAL, "invalid argument"},
      {EDOM, "invalid argument"},
      {ENAMETOOLONG, "invalid argument"},
      {EILSEQ, "invalid argument"},
      {ENOTDIR, "inappropriate type"},
      {EISDIR, "inappropriate type"},
      {EIO, "hardware fault"},
      {EXDEV, "unsupported operation"},
      {ENODEV, "unsupported operation"},
      {ESPIPE, "unsupported operation"},
      {ERANGE, "unsupported operation"},
      {ENOSYS, "unsupported operation"},
      {EPIPE, "resource vanished"},
      {EINTR, "interrupted"},
      {0, "failed"},
      {EFAULT, "failed"},
      {ECONNRESET, "failed"},
  };
  // The strerror text only labels a failing row, since many rows expect the same kind.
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
  // Empty parts vanish along with their punctuation: without a detail there are no parentheses,
  // and with neither file nor operation only the kind remains, as in "failed". A user error puts
  // its message where the detail goes.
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
  // The name is what follows the last separator, and both "\" and "/" count, even mixed in one
  // path. An extension stays, and a path ending in a separator gives an empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"tool.exe", "tool.exe"},
      {"C:\\bin\\tool", "tool"},
      {"./build/quibbet", "quibbet"},
      {"C:\\a/b\\c/tool", "tool"},
      {"dir\\", ""},
  };
  for (const auto& [invocation, name] : cases) {
    EXPECT_EQ(Report::programName(invocation), name) << invocation;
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
  // Program and I/O errors start with the program name, and I/O errors end with an extra blank
  // line. Exit requests show no program name: errorExit prints its message and a line end, even
  // for an empty message, while ExitRequest(3) prints nothing and passes its status on.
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
    // A new fake for each case starts with empty standardError, so text from one case cannot leak
    // into the next. It has to be installed before the report runs.
    testing::FakePlatform fake;
    EXPECT_EQ(Report::runReportingFailures("tool", c.body), c.status) << c.label;
    EXPECT_EQ(fake.standardError, c.standardError) << c.label;
  }
}

}  // namespace
}  // namespace quibbet
