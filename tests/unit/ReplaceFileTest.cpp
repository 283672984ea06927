// What a failed creation leaves: a file the call made and could not write
// whole goes; a failure before the open touches nothing, not even a file
// that someone else made meanwhile under the name.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <string>

#include "support/FakePlatform.h"
#include "support/ReplaceFile.h"

namespace quibbet::support::ReplaceFile {
namespace {

using quibbet::testing::FakePlatform;

TEST(ReplaceFile, AFailedCreationRemovesOnlyWhatItMade) {
  struct Case {
    const char* label;
    std::function<void(FakePlatform&)> fault;
    std::function<void()> call;
    std::map<std::string, std::string> left;
  };
  const auto fullDisk = [](FakePlatform& fake) { fake.writeFaults["d\\new"] = {2, ENOSPC}; };
  // Out of memory before the open, while another writer takes the name.
  const auto outOfMemory = [](FakePlatform& fake) {
    fake.failWhen = [&fake](const std::string& operation,
                            const std::string& path) -> std::optional<IOError> {
      if (operation != "writeTextFile") return std::nullopt;
      fake.files[path] = "theirs";
      return IOError(IOErrorKind::ResourceExhausted, "writeFile", path, "out of memory");
    };
  };
  const auto fullDiskForTemporaries = [](FakePlatform& fake) {
    fake.failWhen = [&fake](const std::string& operation,
                            const std::string& path) -> std::optional<IOError> {
      if (operation == "writeTextFile") fake.writeFaults[path] = {2, ENOSPC};
      return std::nullopt;
    };
  };
  const Case cases[] = {
      {"a full disk after the open", fullDisk, [] { createAnew("d\\new", "text\n"); }, {}},
      {"out of memory before the open",
       outOfMemory,
       [] { createAnew("d\\new", "text\n"); },
       {{"d\\new", "theirs"}}},
      {"a full disk under a temporary",
       fullDiskForTemporaries,
       [] { createTemporary("d", ".t-", "", "text\n", platform::WriteMode::Durable); },
       {}},
      {"a full disk under a replacement's temporary",
       fullDisk,
       [] { replaceFileAnew("d\\old", "d\\new", "text\n"); },
       {{"d\\old", "old\n"}}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.directories.insert("d");
    if (std::string(c.label).find("replacement") != std::string::npos) {
      fake.files["d\\old"] = "old\n";
    }
    c.fault(fake);
    EXPECT_THROW(c.call(), IOError) << c.label;
    EXPECT_EQ(fake.files, c.left) << c.label;
  }
}

}  // namespace
}  // namespace quibbet::support::ReplaceFile
