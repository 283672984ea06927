// -k's relevance: how a query is read, and which of two entries answers it
// better by each part of the score.
#include <gtest/gtest.h>

#include <cmath>

#include "search/Relevance.h"

namespace quibbet::search::Relevance {
namespace {

TEST(Relevance, AQueryIsWordsAndQuotedPhrases) {
  struct Case {
    const char* typed;
    std::vector<std::string> words;
    std::vector<std::pair<std::size_t, std::size_t>> phrases;
  };
  const Case cases[] = {
      {"copy file", {"copy", "file"}, {}},
      {"\"mutually exclusive\" group", {"mutually", "exclusive", "group"}, {{0, 1}}},
      {"a \"b c d\" \"e f\"", {"a", "b", "c", "d", "e", "f"}, {{1, 3}, {4, 5}}},
      // A quote that opens or closes nothing is a character of its word.
      {"say \"hi", {"say", "\"hi"}, {}},
      {"x\" y", {"x\"", "y"}, {}},
      {"\"one\"", {"one"}, {}},
      {"\"\"", {"\"\""}, {}},
      {"  \t ", {"  \t "}, {}},
  };
  for (const Case& c : cases) {
    const Query q = parseQuery(c.typed);
    EXPECT_EQ(q.words, c.words) << c.typed;
    std::vector<std::pair<std::size_t, std::size_t>> phrases;
    for (const Query::Phrase& p : q.phrases) phrases.emplace_back(p.first, p.last);
    EXPECT_EQ(phrases, c.phrases) << c.typed;
  }
}

struct Entry {
  std::string name, summary, text;
};

EntryCounts counts(const Query& query, const Entry& e) {
  std::vector<FoldedWord> words;
  for (const std::string& w : query.words) words.emplace_back(w);
  return countEntry(words, query, e.name, e.summary, e.text);
}

// Each row: for the query, the first entry scores above the second, in a
// collection of both and a few that hold none of the words.
TEST(Relevance, EachPartOfTheScoreOrdersTwoEntries) {
  const std::string filler(400, 'x');
  struct Case {
    const char* label;
    const char* query;
    Entry better, worse;
  };
  const Case cases[] = {
      {"a whole word over one inside a word",
       "timeout",
       {"m.a", "", "a\n    Waits until the timeout.\n"},
       {"m.b", "", "b\n    Calls settimeout first.\n"}},
      {"the start of a word over its inside",
       "time",
       {"m.a", "", "a\n    Gives timestamps.\n"},
       {"m.b", "", "b\n    Gives runtimes.\n"}},
      {"a capital inside a word starts one",
       "timeout",
       {"m.a", "", "a\n    Calls getTimeout.\n"},
       {"m.b", "", "b\n    Calls gettimeout.\n"}},
      {"the name over the text",
       "sleep",
       {"time.sleep", "", "sleep s\n    Waits.\n"},
       {"time.wait", "", "wait s\n    Like sleep.\n"}},
      {"the summary over the text",
       "memory",
       {"m.a", "Frees memory.", "a\n    Frees memory.\n    More.\n"},
       {"m.b", "Frees things.", "b\n    Frees things.\n    Then memory.\n"}},
      {"a short entry over a long one",
       "buffer",
       {"m.a", "", "a\n    A buffer.\n"},
       {"m.b", "", "b\n    A buffer." + filler + "\n"}},
      {"words close together over words apart",
       "copy file",
       {"m.a", "", "a\n    " + filler + " copy the file " + filler + "\n"},
       {"m.b", "", "b\n    copy " + filler + " file " + filler + "\n"}},
      {"side by side, in order, over close",
       "copy file",
       {"m.a", "", "a\n    copy-file and more\n"},
       {"m.b", "", "b\n    file copy and more\n"}},
  };
  for (const Case& c : cases) {
    const Query query = parseQuery(c.query);
    const EntryCounts better = counts(query, c.better), worse = counts(query, c.worse);
    Collection collection;
    collection.entries = 6;
    collection.meanNameLength = 8;
    collection.meanTextLength = 300;
    collection.holding.assign(query.words.size(), 2);
    EXPECT_GT(score(better, collection), score(worse, collection)) << c.label;
  }
}

// A phrase stands only side by side, in order, in the text or the name;
// a line end and indentation between its words do.
TEST(Relevance, APhraseStandsOnlySideBySide) {
  const Query query = parseQuery("\"mutually exclusive\" group");
  const struct {
    Entry entry;
    bool stands;
  } cases[] = {
      {{"m.a", "", "a\n    a mutually exclusive group\n"}, true},
      {{"m.a", "", "a\n    a mutually\n        exclusive group\n"}, true},
      {{"m.a", "", "a\n    exclusive, mutually: a group\n"}, false},
      {{"m.a", "", "a\n    mutually not exclusive group\n"}, false},
      {{"mutually.exclusive", "", "a\n    a group\n"}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(counts(query, c.entry).phrasesStand, c.stands) << c.entry.text;
  }
}

// Scores compare after rounding, so that the same entries tie on every
// build; the score grows as fewer entries hold the word.
TEST(Relevance, ScoresAreRoundedAndRareWordsCountMore) {
  const Query query = parseQuery("word");
  const EntryCounts c = counts(query, {"m.a", "", "a\n    word\n"});
  Collection collection;
  collection.entries = 100;
  collection.holding = {50};
  const double common = score(c, collection);
  collection.holding = {2};
  const double rare = score(c, collection);
  EXPECT_GT(rare, common);
  EXPECT_EQ(common, std::round(common * 1e6) / 1e6);
}

}  // namespace
}  // namespace quibbet::search::Relevance
