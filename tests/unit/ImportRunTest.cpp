/*
 * Runs the import against a fake platform whose files, directories and environment are plain
 * containers, and checks the exit status, the text on standard error, the files left behind and
 * the calls made. Each test creates its fake, fills it through the seeding helper, changes it
 * where needed and then runs the import. The expected order is the store's variable first, then
 * the source files, then the entries, and the index last. That order is why a failed run is
 * expected to leave the earlier index as it was.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "import/ImportRun.h"
#include "platform/Platform.h"
#include "report/FailureReport.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"

namespace quibbet::Main {
namespace {

using quibbet::testing::errnoText;
using quibbet::testing::FakePlatform;

// A store with an index from an earlier run, and three readable files.
void seed(FakePlatform& fake) {
  fake.environment["QUIBBET_DATADIR"] = "db";
  fake.directories = {"db", "db\\Old", "doc"};
  // The doc files differ in how an entry starts: A has a plain and a parenthesised name, Blank an
  // empty first line, Paren a lone parenthesis after a good entry, and Unit a name with nothing
  // between its parentheses.
  fake.files = {
      {"db\\comptable", "Old,x\n"},
      {"db\\Old\\x", "x\n"},
      {"doc\\A", "f a\n  about f\n(+) x\n"},
      {"doc\\B", "g\n"},
      {"doc\\Blank", "\nh\n"},
      {"doc\\Paren", "ok\n  b\n( x\n"},
      {"doc\\Unit", "() unit\n"},
  };
}

// The fake is not passed on, since importRun takes only the arguments; the parameter makes a
// caller have one alive during the run.
int run(FakePlatform&, const std::vector<std::string>& args) {
  return report::runReportingFailures("quibbet", [&] { importRun(args); });
}

TEST(ImportRun, WritesEveryEntryThenTheIndex) {
  FakePlatform fake;
  seed(fake);
  EXPECT_EQ(run(fake, {"doc\\A", "doc\\B", "doc\\A"}), 0);
  EXPECT_EQ(fake.standardError, "");
  EXPECT_EQ(fake.files.at("db\\A\\f"), "f a\n  about f\n");
  // The file name is escaped, but the index below holds the bare sign. A module given twice is
  // listed twice there.
  EXPECT_EQ(fake.files.at("db\\A\\%2B"), "(+) x\n");
  EXPECT_EQ(fake.files.at("db\\B\\g"), "g\n");
  EXPECT_EQ(fake.files.at("db\\comptable"), "A,f\nA,+\nB,g\nA,f\nA,+\n");
  EXPECT_EQ(fake.files.at("db\\Old\\x"), "x\n");  // earlier entries stay on disk
  // All files are read before the first write.
  EXPECT_EQ(fake.callsOf("readTextFile"), (std::vector<std::string>{"doc\\A", "doc\\B", "doc\\A"}));
  // Calls 0 to 3 are the variable and the three reads, so index 4 is the first change to the
  // store.
  EXPECT_EQ(fake.calls[4], "createDirectory db\\A");
}

TEST(ImportRun, NoArgumentsRewritesAnEmptyIndex) {
  FakePlatform fake;
  seed(fake);
  // With no directories at all, the run has to create the store itself before it can write the
  // index.
  fake.directories = {};
  EXPECT_EQ(run(fake, {}), 0);
  EXPECT_EQ(fake.files.at("db\\comptable"), "");
  EXPECT_TRUE(fake.directories.count("db"));
}

TEST(ImportRun, FailureTable) {
  const std::string enoent = errnoText(ENOENT);
  struct Case {
    const char* label;
    std::vector<std::string> args;
    std::string standardError;
    std::vector<std::string> written;  // entry files added to the store
  };
  // A parenthesised name loses its first and last character: "(+)" gives "+", "()" gives an empty
  // name and so a path ending in the separator, and "(" has nothing left for the second cut. Such
  // faults show up only while entries are written, so the entries before them stay on disk; a file
  // that cannot be opened stops the run before any write.
  const Case cases[] = {
      {"missing last argument",
       {"doc\\A", "doc\\B", "doc\\Missing"},
       "quibbet: doc\\Missing: openFile: does not exist" + enoent + "\n\n",
       {}},
      {"two unreadable: the first is named",
       {"doc\\A", "nope1", "nope2"},
       "quibbet: nope1: openFile: does not exist" + enoent + "\n\n",
       {}},
      {"empty argument", {""}, "quibbet: : openFile: does not exist" + enoent + "\n\n", {}},
      {"a directory",
       {"doc"},
       "quibbet: doc: openFile: inappropriate type (is a directory)\n\n",
       {}},
      {"no word on a first line",
       {"doc\\A", "doc\\Blank"},
       "quibbet: Prelude.head: empty list\n",
       {"db\\A\\f", "db\\A\\%2B"}},
      {"a lone parenthesis",
       {"doc\\Paren"},
       "quibbet: Prelude.init: empty list\n",
       {"db\\Paren\\ok"}},
      // The index could not hold these module names: refused before the
      // file is opened, the store untouched.
      {"a comma in a module name",
       {"doc\\A", "doc\\a,b"},
       "quibbet: " + platform::shownPath("doc\\a,b") +
           ": openFile: invalid argument (a module name cannot hold a comma)\n\n",
       {}},
      {"a line feed in a module name",
       {"doc\\a\nb"},
       "quibbet: " + platform::shownPath("doc\\a\nb") +
           ": openFile: invalid argument (a module name cannot hold a line feed)\n\n",
       {}},
      {"a carriage return in a module name",
       {"x\r"},
       "quibbet: x\r: openFile: invalid argument (a module name cannot hold a carriage return)\n\n",
       {}},
      {"byte 26 in a module name",
       {"\x1A"},
       "quibbet: \x1A: openFile: invalid argument (a module name cannot hold byte 26)\n\n",
       {}},
      {"an empty name",
       {"doc\\B", "doc\\Unit"},
       "quibbet: db\\Unit\\: openFile: does not exist" + enoent + "\n\n",
       {"db\\B\\g"}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    seed(fake);
    const auto before = fake.files;
    EXPECT_EQ(run(fake, c.args), 1) << c.label;
    EXPECT_EQ(fake.standardError, c.standardError) << c.label;
    auto expected = before;
    // The entry's text is taken from the run's own result, so a row lists paths only. Any other
    // file added, removed or changed fails the comparison.
    for (const std::string& path : c.written) expected[path] = fake.files[path];
    EXPECT_EQ(fake.files, expected) << c.label;
    EXPECT_EQ(fake.files.at("db\\comptable"), "Old,x\n") << c.label;
  }
}

TEST(ImportRun, AByteOrderMarkStartsNoName) {
  FakePlatform fake;
  seed(fake);
  // The mark is dropped at the start of the file only. On the second line it is kept, and that
  // line joins the entry of sort instead of starting one. A hex escape takes in every hex digit
  // after it, so the letter following the mark must not be one of a to f.
  fake.files["doc\\Bom"] = "\xEF\xBB\xBFsort x\n\xEF\xBB\xBFmid\n";
  EXPECT_EQ(run(fake, {"doc\\Bom"}), 0);
  EXPECT_EQ(fake.files.at("db\\Bom\\sort"), "sort x\n\xEF\xBB\xBFmid\n");
  EXPECT_EQ(fake.files.at("db\\comptable"), "Bom,sort\n");
}

TEST(ImportRun, EmptyStoreDirectoryIsRefusedBeforeAnythingIsOpened) {
  FakePlatform fake;
  seed(fake);
  fake.environment["QUIBBET_DATADIR"] = "";
  EXPECT_EQ(run(fake, {"doc\\A"}), 1);
  EXPECT_EQ(fake.standardError,
            "quibbet: QUIBBET_DATADIR: invalid argument (the store directory is empty)\n\n");
  EXPECT_EQ(fake.calls, std::vector<std::string>{"getEnv QUIBBET_DATADIR"});
}

TEST(ImportRun, ReadErrorAfterTheOpenIsReported) {
  FakePlatform fake;
  seed(fake);
  // The hook matches the platform call's name, readTextFile, while the error it returns carries
  // readFile, the name the message shows.
  fake.failWhen = [](const std::string& op, const std::string& path) -> std::optional<IOError> {
    if (op == "readTextFile" && path == "doc\\B") return ioErrorFromErrno("readFile", path, EIO);
    return std::nullopt;
  };
  EXPECT_EQ(run(fake, {"doc\\A", "doc\\B"}), 1);
  EXPECT_EQ(fake.standardError,
            "quibbet: doc\\B: readFile: hardware fault" + errnoText(EIO) + "\n\n");
  // A was read without trouble, yet it is not written either, because B's read fails first.
  EXPECT_EQ(fake.callsOf("writeTextFile"), std::vector<std::string>{});
}

// Fails the k-th platform call of a whole run, for every k, once and from
// then on: the run always fails, names the failing call's file, never
// reports success, keeps the old index and cleans up its temporary file.
TEST(ImportRun, EveryFailingCallEndsTheRunCleanly) {
  std::size_t total;
  {
    // A run without faults counts the calls to fail. ASSERT_EQ leaves the test if that run fails,
    // so the loops do not use an unset total.
    FakePlatform fake;
    seed(fake);
    ASSERT_EQ(run(fake, {"doc\\A", "doc\\B"}), 0);
    total = fake.calls.size();
  }
  std::size_t injected = 0;
  for (bool persistent : {false, true}) {
    for (std::size_t k = 1; k <= total; ++k) {
      FakePlatform fake;
      seed(fake);
      fake.failCall(k, EIO, persistent);
      const std::string label = std::to_string(k) + (persistent ? " persistent" : " once");
      EXPECT_EQ(run(fake, {"doc\\A", "doc\\B"}), 1) << label;
      // A call is recorded as its operation, a space and its path, so "createDirectory db\A" gives
      // "db\A". For a call with two paths, the one after the arrow is expected in the message.
      std::string path = fake.calls[k - 1].substr(fake.calls[k - 1].find(' ') + 1);
      if (std::size_t arrow = path.find(" -> "); arrow != std::string::npos) {
        path = path.substr(arrow + 4);
      }
      // Failures of the index replacement name the index itself.
      if (path.rfind("db\\.comptable-4242-", 0) == 0 || path == "db\\comptable") {
        path = platform::shownPath("db\\comptable");
      }
      EXPECT_EQ(fake.standardError.rfind("quibbet: " + path + ": ", 0), 0u)
          << label << ": " << fake.standardError;
      EXPECT_NE(fake.standardError.find("hardware fault"), std::string::npos) << label;
      // The temporary index is removed, unless the fault keeps failing the
      // removal itself.
      bool removalFailed = persistent && !fake.callsOf("removeFile").empty();
      // A fault injected once is no excuse for a leftover file; only a persistent one with a
      // removal attempted is.
      if (!removalFailed) {
        for (const auto& [file, text] : fake.files) {
          EXPECT_EQ(file.rfind("db\\.comptable-", 0), std::string::npos) << label;
        }
      }
      EXPECT_EQ(fake.files.at("db\\comptable"), "Old,x\n") << label;
      ++injected;
    }
  }
  // Guards against passing with hardly any faults tried: the count is twice the number of calls in
  // a clean run.
  EXPECT_GT(injected, 10u);
}

}  // namespace
}  // namespace quibbet::Main
