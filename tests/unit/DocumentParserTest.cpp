/*
 * Checks how a text is cut into entries and how an entry gets its name. A line is either body or
 * head; splitEntries opens a new entry at a head that follows body, and entryName reads the name
 * off the first line alone. Tables drive these functions on plain strings, while readEntryFile,
 * which adds the module name from the path, runs over FakePlatform's map of files.
 */
#include <gtest/gtest.h>

#include "import/DocumentParser.h"
#include "support/Expect.h"
#include "support/FakePlatform.h"

namespace quibbet::Main {
namespace {

using quibbet::testing::throwsProgramError;

TEST(DocumentParser, LineClasses) {
  // The first byte decides, and an empty line counts as body. 0xA0 is a blank here but 0x1C and
  // 0x85 are not, so a wider or locale-bound test for white space would fail these rows.
  const std::pair<std::string, bool> cases[] = {
      {"", true},       {"\tx", true},
      {"\vx", true},    {"\fx", true},
      {"\rx", true},    {" x", true},
      {"\xA0x", true},  {"   ", true},
      {"x", false},     {std::string(1, '\0') + "x", false},
      {"\x1Bx", false}, {"\x1Cx", false},
      {"\x85x", false}, {"(+) x", false},
  };
  for (const auto& [line, body] : cases) EXPECT_EQ(isBodyLine(line), body) << line;
}

TEST(DocumentParser, SplitTable) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"worked example",
       "sort list\n    returns the list in ascending order\n\nfind key table\n(+) x y\n"
       "    looks a key up\n",
       {"sort list\n    returns the list in ascending order\n\n",
        "find key table\n(+) x y\n    looks a key up\n"}},
      {"empty text", "", {}},
      {"single line end", "\n", {"\n"}},
      {"no final line end", "foo", {"foo\n"}},
      {"blank lines stay with the entry above", "a\n\n\nb\n\n", {"a\n\n\n", "b\n\n"}},
      {"head after body without a blank line", "a\n x\nb\n", {"a\n x\n", "b\n"}},
      {"leading body lines form the first entry",
       "\tintro\n more\nf x\n",
       {"\tintro\n more\n", "f x\n"}},
      {"heads in a row belong to one entry", "a\nb\nc\n x\n", {"a\nb\nc\n x\n"}},
      {"control characters are heads",
       std::string("\0x\n\x1B\n", 5),
       {std::string("\0x\n\x1B\n", 5)}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> entries = splitEntries(c.text);
    EXPECT_EQ(entries, c.entries) << c.label;
    std::string joined;
    // Joined, the entries give the text back byte for byte, plus a line end if the last line had
    // none: "foo" comes back as "foo\n", while empty text gives no entry and gains nothing.
    for (const std::string& e : entries) joined += e;
    std::string expected = c.text;
    if (!expected.empty() && expected.back() != '\n') expected.push_back('\n');
    EXPECT_EQ(joined, expected) << c.label;
  }
}

TEST(DocumentParser, NamesFromFirstLines) {
  // A first word that opens with "(" loses its first and last characters, whatever the last one
  // is: "(foo" gives "fo" and "()" gives "".
  const std::pair<std::string, std::string> cases[] = {
      {"sort list\n", "sort"},
      {"(+) x y\n", "+"},
      {"(.) f g\n", "."},
      {"sort, nub list\n", "sort,"},
      {"size=10\n", "size=10"},
      {"find\tkey\n", "find"},
      {"Lists.sort list\n", "Lists.sort"},
      {"(foo bar\n", "fo"},
      {"() unit\n", ""},
      {"\tIntroduction to lists\n", "Introduction"},
      {"foo\xA0"
       "bar\n",
       "foo"},
      {"x\n  y\n", "x"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(entryName(text), name) << text;
  // A lone "(" has nothing left to drop a last character from, and a blank first line has no word
  // even if body follows, so both throw.
  EXPECT_TRUE(throwsProgramError([] { entryName("( x\n"); }, "Prelude.init: empty list"));
  for (const char* text : {"\n", "   \n", "\t \xA0\n  body\n"}) {
    EXPECT_TRUE(throwsProgramError([text] { entryName(text); }, "Prelude.head: empty list"))
        << text;
  }
}

TEST(DocumentParser, ReadEntryFileUsesTheBaseNameAsModule) {
  testing::FakePlatform fake;
  fake.directories = {"doc"};
  fake.files["doc\\Lists"] = "sort list\n  x\nfind k";
  EntryFile file = readEntryFile("doc\\Lists");
  EXPECT_EQ(file.module, "Lists");
  ASSERT_EQ(file.entries.size(), 2u);
  EXPECT_EQ(file.entryText(file.entries[0]), "sort list\n  x\n");
  EXPECT_EQ(file.entryText(file.entries[1]), "find k\n");

  // Windows takes "/" for a separator too; elsewhere the core path has none.
  fake.files["doc/Lists"] = "a\n";
  EXPECT_EQ(readEntryFile("doc/Lists").module, platform::kSlashIsSeparator ? "Lists" : "doc/Lists");
}

}  // namespace
}  // namespace quibbet::Main
