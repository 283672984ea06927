/*
 * Holds the conversions between a file's bytes and its text to tables: reading makes CR LF a line
 * feed and ends at byte 26, writing puts a CR before a line feed.
 */
#include <gtest/gtest.h>

#include "platform/TextMode.h"

namespace quibbet::platform {
namespace {

// Only the CR right before the line feed goes, so "\r\r\n" keeps one.
TEST(TextMode, Reading) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\rb"},
      {"a\r", "a\r"},
      {"\r\r\n", "\r\n"},
      {"a\r\r\r\nb", "a\r\r\nb"},
      {"ab\x1A"
       "cd\r\n",
       "ab"},
      {"\x1A"
       "abc",
       ""},
      {"a\r\x1A\n", "a\r"},
      {"\n\n", "\n\n"},
  };
  for (const auto& [bytes, text] : cases) {
    std::string converted = bytes;
    textFromFileBytes(converted);
    EXPECT_EQ(converted, text) << bytes;
  }
}

// A CR already there is not merged: "a\r\n" gains a second one.
TEST(TextMode, Writing) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"a\nb\n", "a\r\nb\r\n"}, {"\n", "\r\n"},
      {"a\rb", "a\rb"}, {"abc", "abc"},           {"a\r\n", "a\r\r\n"},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(fileBytesFromText(text), bytes) << text;
}

}  // namespace
}  // namespace quibbet::platform
