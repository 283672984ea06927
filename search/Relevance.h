// The words of a -k query as typed, and how an entry holds them: the
// counts the score (base/Scoring.h) is computed from.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/Scoring.h"
#include "search/FoldedWord.h"

namespace quibbet::search::Relevance {

// What the score is computed from, and the score, for the callers of -k.
using Scoring::Collection;
using Scoring::EntryCounts;
using Scoring::score;
using Scoring::WordCounts;

// A query as typed: its words, cut at blanks, and the phrases among them,
// each a run of words written inside double quotes ("mutually exclusive"),
// which must stand side by side. A quote that opens no phrase, or closes
// none, is a character of its word.
struct Query {
  std::vector<std::string> words;
  struct Phrase {
    std::size_t first, last;  // indexes into words, inclusive
  };
  std::vector<Phrase> phrases;
};
Query parseQuery(std::string_view typed);

// The counts of an entry. `text` is what the reader gets (line feeds
// alone), or the file's bytes on the disk, for ASCII words only.
EntryCounts countEntry(const std::vector<FoldedWord>& words, const Query& query,
                       std::string_view qualifiedName, std::string_view summary,
                       std::string_view text);

}  // namespace quibbet::search::Relevance
