/*
 * Checks path splitting, joining, concatenation and the ancestor list against tables of exact
 * results. Backslash is the separator and a forward slash is an ordinary character, so a/b is one
 * name. Empty input fails with a program error, except in joinPath, which accepts it.
 */
#include <gtest/gtest.h>

#include "support/Expect.h"
#include "support/PathUtils.h"

namespace quibbet::PathUtils {
namespace {

using quibbet::testing::throwsProgramError;

TEST(PathUtils, SplitPathTable) {
  struct Case {
    const char* path;
    const char* dir;
    const char* base;
  };
  const Case cases[] = {
      {R"(C:\a\b\c.txt)", R"(C:\a\b)", "c.txt"},
      {R"(db\Strings\join)", R"(db\Strings)", "join"},
      {R"(C:\x)", "C:", "x"},
      {R"(C:\)", ".", "C:"},
      {"C:", ".", "C:"},
      {"C:x", ".", "C:x"},
      {"a", ".", "a"},
      {".", ".", "."},
      {R"(.\a)", ".", "a"},
      {R"(..\a)", "..", "a"},
      {R"(a\.\b)", R"(a\.)", "b"},
      {R"(a\b\)", "a", "b"},
      {R"(x\)", ".", "x"},
      {R"(x\\)", ".", "x"},
      {R"(a\\b)", R"(a\)", "b"},
      {R"(\x)", R"(\)", "x"},
      {R"(\a\b)", R"(\a)", "b"},
      {R"(\\srv)", R"(\)", "srv"},
      {R"(\\srv\share)", R"(\\srv)", "share"},
      {R"(\)", R"(\)", R"(\)"},
      {R"(\\\)", R"(\)", R"(\)"},
      {"a/b", ".", "a/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dirname(c.path), c.dir) << c.path;
    EXPECT_EQ(basename(c.path), c.base) << c.path;
  }
  const std::string message = "splitPath \"\"";
  EXPECT_TRUE(throwsProgramError([] { dirname(""); }, message));
  EXPECT_TRUE(throwsProgramError([] { basename(""); }, message));
}

// One separator is added unless the left part ends in one, and none is removed: a and \b give
// a\\b.
TEST(PathUtils, JoinPathTable) {
  const char* cases[][3] = {
      {"a", "b", R"(a\b)"},       {R"(a\)", "b", R"(a\b)"}, {R"(a\\)", "b", R"(a\\b)"},
      {"a", R"(\b)", R"(a\\b)"},  {"a", "", R"(a\)"},       {"", "a", R"(\a)"},
      {"", "", R"(\)"},           {"C:", "x", R"(C:\x)"},   {"a/", "b", R"(a/\b)"},
      {R"(C:\)", "x", R"(C:\x)"}, {R"(\)", "x", R"(\x)"},
  };
  for (const auto& c : cases) EXPECT_EQ(joinPath(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

TEST(PathUtils, ConcatPathTable) {
  struct Case {
    std::vector<std::string> parts;
    const char* result;
  };
  const Case cases[] = {
      {{R"(C:\db)", "Strings", "join"}, R"(C:\db\Strings\join)"},
      {{R"(db\)", "M", "f"}, R"(db\M\f)"},
      {{"a", "b", "c"}, R"(a\b\c)"},
      {{"a"}, "a"},
      {{""}, ""},
      {{"", "a"}, R"(\a)"},
      {{"a", ""}, R"(a\)"},
      {{"", "", ""}, R"(\)"},
  };
  for (const Case& c : cases) EXPECT_EQ(concatPath(c.parts), c.result) << c.result;
  EXPECT_TRUE(throwsProgramError([] { concatPath({}); }, "concatPath []"));
}

TEST(PathUtils, AncestorsTable) {
  struct Case {
    const char* path;
    std::vector<std::string> list;
  };
  const Case cases[] = {
      {R"(C:\data\db\Strings)", {R"(C:\data\db\Strings)", R"(C:\data\db)", R"(C:\data)", "C:"}},
      {R"(C:\a\b)", {R"(C:\a\b)", R"(C:\a)", "C:"}},
      {R"(\a\b)", {R"(\a\b)", R"(\a)", R"(\)"}},
      {R"(\\srv\share\x)", {R"(\\srv\share\x)", R"(\\srv\share)", R"(\\srv)", R"(\)"}},
      {R"(a\b)", {R"(a\b)", "a"}},
      {"a", {"a"}},
      {".", {"."}},
      {R"(\)", {R"(\)"}},
      {R"(\\)", {R"(\\)", R"(\)"}},
      {R"(a\)", {R"(a\)"}},
      {R"(C:\)", {R"(C:\)"}},
      {"C:", {"C:"}},
      {R"(a\\b)", {R"(a\\b)", R"(a\)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ancestors(c.path), c.list) << c.path;
  EXPECT_TRUE(throwsProgramError([] { ancestors(""); }, "splitPath \"\""));
}

}  // namespace
}  // namespace quibbet::PathUtils
