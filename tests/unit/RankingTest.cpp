// The lookup's ranks and orders, and the text tables under them.
#include <gtest/gtest.h>

#include <random>

#include "base/DisplayText.h"
#include "base/Latin1.h"
#include "platform/TextMode.h"
#include "search/Apropos.h"
#include "search/Pattern.h"
#include "store/Listing.h"

namespace quibbet::search {
namespace {

using store::sortedNames;

TEST(Ranking, BestRankOfAName) {
  struct Case {
    const char* pattern;
    const char* name;
    std::optional<Rank> rank;
  };
  const Case cases[] = {
      {"map", "map", Rank{0, 0}},      {"map", "mapM", Rank{1, 0}},
      {"map", "unmap", Rank{2, 0}},    {"map", "Map", Rank{3, 0}},
      {"map", "MAPS", Rank{4, 0}},     {"map", "xMAPx", Rank{5, 0}},
      {"srtby", "sortBy", Rank{6, 6}}, {"srtby", "sortOn", std::nullopt},
      {"sb", "sxxbsb", Rank{2, 0}},    {"sb", "sxxbxsyb", Rank{6, 3}},
      {"ab", "ba", std::nullopt},      {"\xC9T\xC9", "\xE9t\xE9", Rank{3, 0}},
      {"", "anything", Rank{1, 0}},    {"++", "++", Rank{0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pattern(c.pattern).rank(c.name), c.rank) << c.pattern << " " << c.name;
  }
}

TEST(Ranking, SearchOrdersByRankThenSpanThenListingOrder) {
  const std::vector<EntrySpec> specs{
      {"B", "sxortBy"}, {"A", "sortBy"}, {"a", "sortBy"},
      {"A", "srtby"},   {"A", "other"},  {"Z", "SRTBY"},
  };
  EXPECT_EQ(
      rankedSearch(specs, "srtby", ""),
      (std::vector<EntrySpec>{
          {"A", "srtby"}, {"Z", "SRTBY"}, {"A", "sortBy"}, {"a", "sortBy"}, {"B", "sxortBy"}}));
  EXPECT_EQ(rankedSearch(specs, "srtby", "B"), (std::vector<EntrySpec>{{"B", "sxortBy"}}));
}

// -m keeps the modules that hold the pattern in any letter case, folded on
// characters whichever encoding the name came in, as -s folds.
TEST(Ranking, TheModulePatternFoldsCase) {
  const std::vector<EntrySpec> specs{
      {"Lat", "x"}, {"M\xC3\xA9", "x"}, {"M\xE9t", "x"}, {"Other", "x"}};
  const std::pair<const char*, std::vector<EntrySpec>> cases[] = {
      {"lat", {{"Lat", "x"}}},
      {"LAT", {{"Lat", "x"}}},
      {"m\xC3\x89", {{"M\xC3\xA9", "x"}, {"M\xE9t", "x"}}},  // mÉ: UTF-8 and Latin-1 Mé
      {"\xC3\xA9T", {{"M\xE9t", "x"}}},
      {"her", {{"Other", "x"}}},
  };
  for (const auto& [pattern, found] : cases) {
    EXPECT_EQ(rankedSearch(specs, "x", pattern), found) << pattern;
  }
}

TEST(Apropos, ContainsFoldedFindsEitherCaseOfTheFirstLetter) {
  struct Case {
    const char* text;
    const char* foldedWord;
    bool found;
  };
  const Case cases[] = {
      {"a Needle here", "needle", true},
      {"NEEDLE", "needle", true},
      {"needl", "needle", false},
      {"\xC9t\xE9", "\xE9t\xE9", true},
      {"\xE9T\xC9", "\xE9t\xE9", true},
      {"\xD7x", "\xF7x", false},
      {"\xF7x", "\xF7x", true},
      {"@x", "`x", false},
      {"anything", "", true},
      {"nnnneedle", "needle", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(containsFolded(c.text, c.foldedWord), c.found) << c.text << " " << c.foldedWord;
  }
}

// The rare-byte search against a plain one: random texts of few letters,
// so that the candidates come thick, the rarest byte in either case, and
// the fallback to Horspool taken; and a file's bytes as the disk holds
// them (CR LF, a lone CR, a byte 26 that ends the text) searched as they
// are, against their text.
TEST(Apropos, TheRareByteAndFileByteSearchesFindWhatAPlainSearchFinds) {
  std::mt19937 random(20261225);
  const std::string alphabet = "abAB xX\xE9\n";
  const std::string fileAlphabet = "abAB x\r\n\x1A\xC9";
  auto draw = [&](const std::string& from, std::size_t length) {
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out.push_back(from[random() % from.size()]);
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    const std::string word = draw("abx", 1 + random() % 4);
    const std::size_t length = round % 100 == 0 ? 5000 : random() % 60;
    const std::string text = draw(alphabet, length);
    const std::string folded = Latin1::folded(text);
    const std::size_t at = folded.find(word);
    const FoldedWord w(word);
    const std::optional<Excerpt> found = w.find(text);
    ASSERT_EQ(found.has_value(), at != std::string::npos) << word << " in " << text;
    if (found) {
      const std::size_t start =
          text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
      EXPECT_EQ(found->line, text.substr(start, text.find('\n', at) - start))
          << word << " in " << text;
    }
    std::string bytes = draw(fileAlphabet, length);
    std::string asText = bytes;
    platform::textFromFileBytes(asText);
    const std::optional<Excerpt> inText = w.find(asText), inBytes = w.findInFileBytes(bytes);
    ASSERT_EQ(inBytes.has_value(), inText.has_value()) << word << " in bytes " << bytes;
    if (inText) {
      EXPECT_EQ(inBytes->line, inText->line) << word << " in bytes " << bytes;
      EXPECT_EQ(inBytes->begin, inText->begin) << word << " in bytes " << bytes;
      EXPECT_EQ(inBytes->end, inText->end) << word << " in bytes " << bytes;
    }
  }
}

TEST(Latin1, ListingOrderIgnoresCaseThenBreaksTiesByByte) {
  std::vector<std::string> names{"b",  "B", "a",   "\xC9t\xE9", "\xE9t\xE9", "A",
                                 "ab", "_", "Zed", "utils",     "\xC3\xA9"};
  EXPECT_EQ(sortedNames(names),
            (std::vector<std::string>{"_", "A", "a", "ab", "B", "b", "utils", "Zed", "\xC3\xA9",
                                      "\xC9t\xE9", "\xE9t\xE9"}));
  EXPECT_EQ(Latin1::folded("ABC \xC0\xD6\xD7\xD8\xDE\xDF"), "abc \xE0\xF6\xD7\xF8\xFE\xDF");
}

TEST(DisplayText, Utf8WhereValidWindows1252Otherwise) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},  // UTF-8 stays
      {"caf\xE9", "caf\xC3\xA9"},      // Windows-1252 (and Latin-1) é
      {"\x93quoted\x94 \x80 euro", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC euro"},
      {"\x8A\x9F\x85", "\xC5\xA0\xC5\xB8\xE2\x80\xA6"},  // Š Ÿ …
      {"\x81\x8D\x8F\x90\x9D",
       "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},      // no character: as read
      {"\xC0\x80", "\xC3\x80\xE2\x82\xAC"},              // overlong: Windows-1252
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate: Windows-1252
      {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
      {"\xE2\x82", "\xC3\xA2\xE2\x80\x9A"},                              // cut short
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},                          // four bytes
      {"", ""},
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(DisplayText::toUtf8(bytes), utf8) << bytes;
  EXPECT_EQ(DisplayText::linesToUtf8("caf\xC3\xA9\ncaf\xE9\n"), "caf\xC3\xA9\ncaf\xC3\xA9\n");
}

}  // namespace
}  // namespace quibbet::search
