// The updater over the in-memory platform: failures of the system at every
// call, a full disk on a removal, and a lock taken from under it.
#include <gtest/gtest.h>

#include <cerrno>

#include "base/Failure.h"
#include "platform/Platform.h"
#include "report/FailureReport.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"
#include "update/Update.h"

namespace quibbet::update {
namespace {

using quibbet::testing::FakePlatform;

const std::string kEarlierIndex = "json,dumps\njson,loads\nman1,ls\n";

// A store of two modules, and a new json: loads changed, dumps gone, dump new.
void seed(FakePlatform& fake) {
  fake.environment["QUIBBET_DATADIR"] = "db";
  fake.directories = {"db", "db\\json", "db\\man1", "doc"};
  fake.files = {
      {"db\\comptable", kEarlierIndex},
      {"db\\json\\dumps", "dumps obj\n"},
      {"db\\json\\loads", "loads s\n"},
      {"db\\man1\\ls", "ls\n"},
      {"doc\\json", "loads s\n    again\ndump obj fp\n"},
  };
}

int run(const Options& options) {
  return report::runReportingFailures("quibbet-update",
                                      [&] { updateRun("quibbet-update", options); });
}

// The store's files, the lock's empty file left out.
std::map<std::string, std::string> storeOf(const FakePlatform& fake) {
  std::map<std::string, std::string> files;
  for (const auto& [path, text] : fake.files) {
    if (path.rfind("db\\", 0) == 0 && path != "db\\.quibbet-update.lock") files[path] = text;
  }
  return files;
}

// Whichever call fails, once or from then on: a failure before the new
// index is in place leaves every file as it was and no temporary; after
// it, the index is the new one and lists no entry without its file.
TEST(UpdateRun, EveryFailingCallLeavesTheStoreAsItWasOrAsItWouldBe) {
  Options options;
  options.sources = {"doc\\json"};
  options.quiet = true;
  std::size_t total;
  std::map<std::string, std::string> before, after;
  {
    FakePlatform fake;
    seed(fake);
    before = storeOf(fake);
    ASSERT_EQ(run(options), 0) << fake.standardError;
    total = fake.calls.size();
    after = storeOf(fake);
  }
  std::size_t failed = 0;
  for (bool persistent : {false, true}) {
    for (std::size_t k = 1; k <= total; ++k) {
      FakePlatform fake;
      seed(fake);
      fake.failCall(k, EIO, persistent);
      const std::string label = std::to_string(k) + (persistent ? " persistent" : " once");
      if (run(options) == 0) continue;
      ++failed;
      const std::map<std::string, std::string> now = storeOf(fake);
      if (now.at("db\\comptable") == kEarlierIndex) {
        // Nothing moved: every file as it was, every temporary removed
        // (unless removing is what keeps failing).
        if (!persistent || fake.callsOf("removeFile").empty()) {
          EXPECT_EQ(now, before) << label << " " << fake.calls[k - 1];
        }
      } else {
        EXPECT_EQ(now.at("db\\comptable"), after.at("db\\comptable")) << label;
        for (const char* entry : {"db\\json\\loads", "db\\json\\dump", "db\\man1\\ls"}) {
          EXPECT_EQ(now.at(entry), after.at(entry)) << label;
        }
      }
    }
  }
  EXPECT_GT(failed, 10u);
}

// A full disk must not keep a removal from freeing it: the files go
// first, then the smaller index.
TEST(UpdateRun, ARemovalOnAFullDiskStillFreesIt) {
  FakePlatform fake;
  seed(fake);
  bool full = true;
  fake.failWhen = [&](const std::string& operation,
                      const std::string& path) -> std::optional<IOError> {
    if (operation == "writeTextFile" && path.find(".comptable-") != std::string::npos && full) {
      full = false;
      return ioErrorFromErrno("writeFile", path, ENOSPC);
    }
    return std::nullopt;
  };
  Options options;
  options.remove = {"json"};
  EXPECT_EQ(run(options), 0) << fake.standardError;
  EXPECT_EQ(fake.standardOutput, "json: 0 changed, 0 new, 2 removed, 0 unchanged\n");
  EXPECT_EQ(storeOf(fake), (std::map<std::string, std::string>{{"db\\comptable", "man1,ls\n"},
                                                               {"db\\man1\\ls", "ls\n"}}));
}

// The lock's file removed by hand while an update holds it lets a second
// one in: the first stops before anything moves.
TEST(UpdateRun, ALockTakenFromUnderItStopsTheUpdate) {
  FakePlatform fake;
  seed(fake);
  const std::map<std::string, std::string> before = storeOf(fake);
  fake.failWhen = [&](const std::string& operation, const std::string&) -> std::optional<IOError> {
    if (operation == "writeTextFile") fake.files.erase("db\\.quibbet-update.lock");
    return std::nullopt;
  };
  Options options;
  options.sources = {"doc\\json"};
  EXPECT_TRUE(testing::throwsProgramError(
      [&] { updateRun("quibbet-update", options); },
      "the store's lock (" + platform::shownPath("db\\.quibbet-update.lock") +
          ") was removed while this update held it; nothing changed, run it again"));
  EXPECT_EQ(storeOf(fake), before);
}

}  // namespace
}  // namespace quibbet::update
