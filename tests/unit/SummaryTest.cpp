#include <gtest/gtest.h>

#include <string>

#include "base/DisplayText.h"
#include "store/Summary.h"

namespace quibbet {
namespace {

// The summary is the first line after the head that is not blank, as text
// and as the bytes on the disk.
TEST(Summary, TheFirstTextLineAfterTheHead) {
  const struct {
    std::string text, fileBytes, summary;
  } cases[] = {
      {"sort xs\n    Sorts a list.\n    More.\n", "sort xs\r\n    Sorts a list.\r\n",
       "Sorts a list."},
      {"f\n\n\t \n  After blanks.  \n", "f\r\n\r\n\t \r\n  After blanks.  \r\n", "After blanks."},
      {"head only\n", "head only\r\n", ""},
      {"head\n   \n", "head\r\n   \r\n", ""},
      {"head\n  no line feed", "head\r\n  no line feed", "no line feed"},
      {"head\n  a\rb\n", "head\r\n  a\rb\r\n", "a\rb"},
      {"head\n", "head\r\n\x1A  after the end\r\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store::summaryLine(c.text), c.summary) << c.text;
    EXPECT_EQ(store::summaryLineOfFileBytes(c.fileBytes), c.summary) << c.text;
  }
}

// A byte 26 ends the text wherever it stands, before the summary, in its
// line or at its line feed; one after it changes nothing.
TEST(Summary, AByte26EndsTheFileBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"head\r\n  Sum\x1Amary.\r\n", "Sum"},
      {"head\r\n  Summary.\r\x1A\n", "Summary.\r"},
      {"head\r\n  Summary.\r\n\x1A more\r\n", "Summary."},
      {"head\x1A\r\n  Summary.\r\n", ""},
  };
  for (const auto& [bytes, summary] : cases) {
    EXPECT_EQ(store::summaryLineOfFileBytes(bytes), summary) << bytes;
  }
}

// Summaries are cut to a terminal's columns on whole characters, a wide
// character taking two.
TEST(Summary, ColumnsOfCharacters) {
  const struct {
    std::string utf8;
    std::size_t columns, cutAt4;
  } cases[] = {
      {"abcdef", 6, 4},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 6, 6},  // three wide characters: two fit
      {"caf\xC3\xA9s", 5, 5},
      {"e\xCC\x81t\xC3\xA9", 3, 6},  // a combining accent takes none
      {"a\x01"
       "b",
       4, 3},  // a control shows as ^A
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DisplayText::columnsOf(c.utf8), c.columns) << c.utf8;
    EXPECT_EQ(DisplayText::columnsCut(c.utf8, 4), c.cutAt4) << c.utf8;
  }
}

}  // namespace
}  // namespace quibbet
