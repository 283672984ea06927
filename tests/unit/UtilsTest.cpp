/*
 * Runs the directory helpers against a fake file system that records calls and can be told to
 * fail, and the word packing against a table. For makePath the tests fix the order of the attempts
 * as well as the outcome, since that order decides which path an error names. The failures are
 * compared by their whole text, so the path, the operation and the kind of error all count.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "support/Expect.h"
#include "support/FakePlatform.h"
#include "support/Utils.h"

namespace quibbet::Utils {
namespace {

using quibbet::testing::errnoText;
using quibbet::testing::FakePlatform;
using quibbet::testing::throwsIOError;
using quibbet::testing::throwsProgramError;

// The full path is tried first, and only when something above it is missing does makePath create
// the parent and try again. With nothing there, "a\\b\\c" fails, then "a\\b" fails, "a" succeeds,
// and the two longer paths are tried again on the way back.
TEST(MakePath, OrderOfCreationAttempts) {
  struct Case {
    const char* label;
    std::set<std::string> directories;
    std::map<std::string, std::string> files;
    std::string path;
    // Failed attempts are listed too, so a path appears twice when its parent had to be made
    // first.
    std::vector<std::string> attempts;
  };
  const Case cases[] = {
      {"existing directory", {"C:", "C:\\db"}, {}, "C:\\db", {"C:\\db"}},
      {"parent exists", {"C:", "C:\\db"}, {}, "C:\\db\\Geometry", {"C:\\db\\Geometry"}},
      {"one level missing",
       {"C:"},
       {},
       "C:\\db\\Geometry",
       {"C:\\db\\Geometry", "C:\\db", "C:\\db\\Geometry"}},
      {"three levels missing", {}, {}, "a\\b\\c", {"a\\b\\c", "a\\b", "a", "a\\b", "a\\b\\c"}},
      {"last level is a file", {"d"}, {{"d\\f", ""}}, "d\\f", {"d\\f"}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.directories = c.directories;
    fake.files = c.files;
    makePath(c.path);
    EXPECT_EQ(fake.callsOf("createDirectory"), c.attempts) << c.label;
    // Where a file already has the name, makePath returns without an error and no directory
    // appears, so there is none to look for.
    if (c.files.count(c.path) == 0) {
      EXPECT_TRUE(fake.directories.count(c.path)) << c.label;
    }
  }
}

TEST(MakePath, Failures) {
  {
    // A file where an intermediate directory should be: the second attempt
    // below it fails, and that record escapes.
    FakePlatform fake;
    // The attempt on "a" does not end the run although a file holds that name, so the error comes
    // from the retry below it.
    fake.files["a"] = "";
    EXPECT_TRUE(throwsIOError([] { makePath("a\\b"); },
                              "a\\b: createDirectory: does not exist" + errnoText(ENOENT)));
    EXPECT_EQ(fake.callsOf("createDirectory"), (std::vector<std::string>{"a\\b", "a", "a\\b"}));
  }
  {
    // A missing drive: every level fails, the last element twice.
    FakePlatform fake;
    // "Q:" has no level above it to create, so its retry follows at once and fails. The error
    // therefore names "Q:" and not the path asked for; the second colon in the message is the
    // separator.
    fake.failWhen = [](const std::string& op, const std::string& path) -> std::optional<IOError> {
      if (op == "createDirectory" && path.rfind("Q:", 0) == 0) {
        return ioErrorFromErrno("createDirectory", path, ENOENT);
      }
      return std::nullopt;
    };
    EXPECT_TRUE(throwsIOError([] { makePath("Q:\\x\\y"); },
                              "Q:: createDirectory: does not exist" + errnoText(ENOENT)));
    EXPECT_EQ(fake.callsOf("createDirectory"),
              (std::vector<std::string>{"Q:\\x\\y", "Q:\\x", "Q:", "Q:"}));
  }
  {
    // Another kind on the first attempt: no other level is tried.
    FakePlatform fake;
    fake.failCall(1, EACCES);
    EXPECT_TRUE(throwsIOError([] { makePath("d\\e"); },
                              "d\\e: createDirectory: permission denied" + errnoText(EACCES)));
    EXPECT_EQ(fake.callsOf("createDirectory").size(), 1u);
  }
  {
    // A level above that cannot be created: its record escapes.
    FakePlatform fake;
    // The first call, on "d\\e", fails by itself because "d" is missing; the second is the one on
    // "d".
    fake.failCall(2, EACCES);
    EXPECT_TRUE(throwsIOError([] { makePath("d\\e"); },
                              "d: createDirectory: permission denied" + errnoText(EACCES)));
  }
  {
    FakePlatform fake;
    // The empty path is tried before it is split, hence one recorded attempt ahead of the
    // ProgramError.
    EXPECT_TRUE(throwsProgramError([] { makePath(""); }, "splitPath \"\""));
    EXPECT_EQ(fake.callsOf("createDirectory"), std::vector<std::string>{""});
  }
}

// The dot rule covers files and directories alike, and an empty directory gives an empty list
// where a missing one throws.
TEST(DirEntries, DropsEveryNameStartingWithADot) {
  FakePlatform fake;
  fake.directories = {"s", "s\\Geometry", "s\\.svn", "e"};
  fake.files = {{"s\\a.b", ""}, {"s\\..x", ""}};
  EXPECT_EQ(dirEntries("s"), (std::vector<std::string>{"Geometry", "a.b"}));
  EXPECT_EQ(dirEntries("e"), std::vector<std::string>{});
  EXPECT_TRUE(throwsIOError([] { dirEntries("missing"); },
                            "missing: getDirectoryContents: does not exist" + errnoText(ENOENT)));
  EXPECT_TRUE(
      throwsIOError([] { dirEntries("s\\a.b"); },
                    "s\\a.b: getDirectoryContents: inappropriate type" + errnoText(ENOTDIR)));
}

// A word joins the line if the line, with the space between, is then no longer than the width:
// "aaaa bbbbb" is exactly 10 and stays together, while "aaaa bbbbbb" would be 11 and breaks. A
// word longer than the width gets a line of its own, uncut. An empty word still counts as a word,
// and no words give no line feed.
TEST(PackList, Table) {
  struct Case {
    // Zero and negative widths put each word on its own line; at INT32_MAX the sums must not
    // overflow.
    std::int32_t width;
    std::vector<std::string> words;
    std::string result;
  };
  const std::vector<std::string> five{"map", "filter", "foldr", "zip", "unwords"};
  const Case cases[] = {
      {20, five, "map filter foldr zip\nunwords\n"},
      {12, five, "map filter\nfoldr zip\nunwords\n"},
      {10, {"aaaa", "bbbbb", "cc"}, "aaaa bbbbb\ncc\n"},
      {10, {"aaaa", "bbbbbb"}, "aaaa\nbbbbbb\n"},
      {5, {"abcdefgh", "ab", "cd"}, "abcdefgh\nab cd\n"},
      {5, {"ab", "abcdefgh", "cd"}, "ab\nabcdefgh\ncd\n"},
      {3, {"a", "b", "c"}, "a b\nc\n"},
      {1, {"a", "b", "c"}, "a\nb\nc\n"},
      {6, {"abcdefg"}, "abcdefg\n"},
      {0, {"a", "b"}, "a\nb\n"},
      {0, {"", ""}, "\n\n"},
      {4, {"", "abc"}, " abc\n"},
      {-5, {"a", "b"}, "a\nb\n"},
      {80, {}, ""},
      {INT32_MAX, {"a", "b"}, "a b\n"},
      {10, {"a b", "c\nd"}, "a b c\nd\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(packList(c.width, c.words), c.result) << c.width;
}

}  // namespace
}  // namespace quibbet::Utils
