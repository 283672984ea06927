// How well an entry answers a -k query: a BM25 score summed over three
// fields of the entry, its qualified name (module.name), its summary line
// and its whole text, with a bonus for words that stand close together.
//
//   sat(x)   = x / (K1 + x)
//   part(w)  = Wn * sat(n(w) / (1 - Bn + Bn * |name| / mean|name|))
//            + Ws * sat(s(w))
//            + Wt * sat(t(w) / (1 - Bt + Bt * |text| / mean|text|))
//   idf(w)   = ln(1 + (N - df(w) + 0.5) / (df(w) + 0.5))
//   score    = sum over the words of idf(w) * part(w),
//              times 1 + Near * closeness + Side * (side by side)
//
// n, s and t count the word's places in each field, each place weighted
// by how it stands: whole (no letter or digit on either side), at the
// start of a word (or of a capital inside one, as in getTimeout), or
// inside a longer word. N is the number of entries searched, df(w) those
// whose text or name holds w. closeness, 0 to 1, is how tightly the
// nearest places of all the words stand in the text; "side by side" is
// the words in the query's order, one after the other. Lengths are in
// bytes. Each field saturates on its own, so a word in the summary or the
// name counts whatever the text's size, and a long entry does not win by
// its length: its counts are divided by it.
//
// The weights were tuned on the relevance benchmark (quibbet-bench
// --relevance): 70 everyday questions over Python modules and manual pages.
//
// Scores are rounded to six decimals before they are compared, so that
// ties (kept in listing order) are the same wherever they are computed.
// The reader's -k counts an entry's places (search/Relevance.h); the
// exported site's script counts them by the same rules and takes these
// constants from here, so the two orders are one.
#pragma once

#include <cstddef>
#include <vector>

namespace quibbet::Scoring {

// The weight of a place by how it stands.
inline constexpr double kWhole = 1.0;
inline constexpr double kAtStart = 0.6;
inline constexpr double kInside = 0.2;
// The summary field is the summary line's first this many bytes, on whole
// characters: what the site carries of it, and about a line of the
// terminal; a longer line is a paragraph, scored by its start.
inline constexpr std::size_t kSummaryBytes = 100;
// The fields' weights, and how much their lengths count.
inline constexpr double kNameWeight = 1.0;
inline constexpr double kSummaryWeight = 1.0;
inline constexpr double kTextWeight = 1.0;
inline constexpr double kNameB = 0.75;
inline constexpr double kTextB = 0.5;
inline constexpr double kK1 = 1.2;
// The bonuses of words that stand near each other, and side by side.
inline constexpr double kNear = 0.5;
inline constexpr double kSideBySide = 0.25;
// Side by side: one word after the other with only blanks and line ends
// between them, or at most this many other bytes that are neither letters
// nor digits ("copy-file", "copy_file", "copy, file").
inline constexpr std::size_t kMostSideGap = 3;

// How strongly an entry holds each word in each field, and how close the
// words stand in its text.
struct WordCounts {
  double name = 0, summary = 0, text = 0;
};
struct EntryCounts {
  std::vector<WordCounts> words;  // by the query's word
  std::size_t nameLength = 0, textLength = 0;
  double closeness = 0;      // 0 for a query of one word
  bool sideBySide = false;   // every word, in order, in one run
  bool phrasesStand = true;  // every quoted phrase stands side by side
};

// The entries searched: how many, their mean lengths, and how many hold
// each word (in the text or the name).
struct Collection {
  std::size_t entries = 0;
  double meanNameLength = 1, meanTextLength = 1;
  std::vector<std::size_t> holding;  // by the query's word
};

// The score, rounded to six decimals.
double score(const EntryCounts& counts, const Collection& collection);

}  // namespace quibbet::Scoring
