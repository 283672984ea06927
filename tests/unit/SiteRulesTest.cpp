// The rules the export shares with the page's script, held to the one
// table of cases (tests/cases/site-rules.json) that the node test holds
// the script to.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "search/FoldedWord.h"
#include "search/Pattern.h"
#include "search/Relevance.h"
#include "site/SiteFormat.h"
#include "store/Records.h"
#include "store/ShownName.h"

namespace quibbet::testing {
extern const std::string_view kSiteRuleCases;  // made by the build from the file
}  // namespace quibbet::testing

namespace quibbet::site {
namespace {

// The rules the site's script shares with the lookup's search.
using search::Pattern;
using search::Placing;
using search::Rank;
using search::SearchPattern;

using Json = nlohmann::json;

const Json& cases() {
  static const Json all = Json::parse(testing::kSiteRuleCases);
  return all;
}

TEST(SiteRules, RankingAsTheScriptRanks) {
  for (const Json& c : cases()["ranking"]) {
    const std::string pattern = c["pattern"], name = c["name"];
    std::optional<Rank> want;
    if (!c["rank"].is_null()) want = Rank{c["rank"][0], c["rank"][1]};
    EXPECT_EQ(Pattern(pattern).rank(name), want) << pattern << " " << name;
  }
}

// A qualified pattern: the name as one, and each split at a dot into a
// module part and a name part; [name level, name span, module level,
// module span] of the best of them.
TEST(SiteRules, QualifiedPatternsPlaceAsTheScriptPlaces) {
  for (const Json& c : cases()["placing"]) {
    const std::string pattern = c["pattern"], module = c["module"], name = c["name"];
    std::optional<Placing> want;
    if (!c["placing"].is_null()) {
      const Json& p = c["placing"];
      want = Placing{Rank{p[0], p[1]}, Rank{p[2], p[3]}};
    }
    EXPECT_EQ(SearchPattern(pattern).place(module, name), want) << pattern << " " << name;
  }
}

TEST(SiteRules, WordsAndChunkKeysAsTheScriptCutsThem) {
  for (const Json& c : cases()["words"]) {
    const std::string text = c["text"];
    std::vector<std::string> words;
    const std::string cut = SiteFormat::wordsOf(text);
    for (std::size_t at = 0; at < cut.size();) {
      const std::size_t end = cut.find('\0', at);
      words.push_back(cut.substr(at, end - at));
      at = end + 1;
    }
    EXPECT_EQ(words, c["words"].get<std::vector<std::string>>()) << text;
  }
  for (const Json& c : cases()["chunkKeys"]) {
    EXPECT_EQ(SiteFormat::chunkKey(c["word"].get<std::string>()), c["key"]) << c["word"];
  }
}

// -k's score of each entry, the entries the whole collection searched:
// the page's script scores and orders them by the same numbers.
TEST(SiteRules, ScoresAsTheScriptComputesThem) {
  for (const Json& c : cases()["scores"]) {
    const std::string typed = c["query"];
    const search::Relevance::Query query = search::Relevance::parseQuery(typed);
    std::vector<search::FoldedWord> words;
    for (const std::string& w : query.words) words.emplace_back(w);
    search::Relevance::Collection collection;
    std::vector<search::Relevance::EntryCounts> counts;
    collection.holding.assign(words.size(), 0);
    double nameBytes = 0, textBytes = 0;
    for (const Json& e : c["entries"]) {
      const std::string name = e["module"].get<std::string>() + "." + e["name"].get<std::string>();
      const std::string summary = e["summary"], text = e["text"];
      counts.push_back(search::Relevance::countEntry(words, query, name, summary, text));
      for (std::size_t w = 0; w < words.size(); ++w) {
        if (words[w].foundIn(text) || words[w].foundIn(name)) ++collection.holding[w];
      }
      nameBytes += static_cast<double>(name.size());
      textBytes += static_cast<double>(text.size());
    }
    collection.entries = counts.size();
    collection.meanNameLength = nameBytes / static_cast<double>(counts.size());
    collection.meanTextLength = std::max(1.0, textBytes / static_cast<double>(counts.size()));
    std::vector<double> scores;
    for (const auto& entry : counts) scores.push_back(search::Relevance::score(entry, collection));
    EXPECT_EQ(Json(scores), c["scores"]) << typed;
  }
}

// The anchor the page links to is the one the export writes, whoever
// makes it: the script derives it where names.js carries none.
TEST(SiteRules, AnchorsAndDisplayFormsAsTheScriptMakesThem) {
  for (const Json& c : cases()["anchors"]) {
    const std::string name = c["name"];
    EXPECT_EQ(SiteFormat::anchorId(name), c["anchor"]) << name;
    EXPECT_EQ(SiteFormat::derivedAnchor(name), c["derived"]) << name;
    EXPECT_EQ(SiteFormat::scriptDerives(name), c["anchor"] == c["derived"]) << name;
  }
  for (const Json& c : cases()["shown"]) {
    const std::string module = c["module"], name = c["name"];
    EXPECT_EQ(SiteFormat::derivedShown(module, name), c["shown"]) << name;
    EXPECT_EQ(store::shown({module, name}), c["shown"]) << name;
  }
}

}  // namespace
}  // namespace quibbet::site
