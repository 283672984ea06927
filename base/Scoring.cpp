/*
 * Adds up, over the query's words, a saturating share from each field times the word's rarity,
 * then raises the sum for words that stand close.
 */
#include "base/Scoring.h"

#include <cmath>

namespace quibbet::Scoring {

double score(const EntryCounts& counts, const Collection& collection) {
  const double n = static_cast<double>(collection.entries);
  const double nameNorm =
      1 - kNameB + kNameB * static_cast<double>(counts.nameLength) / collection.meanNameLength;
  const double textNorm =
      1 - kTextB + kTextB * static_cast<double>(counts.textLength) / collection.meanTextLength;
  auto saturated = [](double tf) { return tf / (kK1 + tf); };
  double sum = 0;
  // The entry's words and the collection's counts share this index.
  for (std::size_t w = 0; w < counts.words.size(); ++w) {
    const WordCounts& c = counts.words[w];
    const double df = static_cast<double>(collection.holding[w]);
    // The added 1 keeps a word held by all of 10 entries at about 0.05, above zero.
    const double idf = std::log(1 + (n - df + 0.5) / (df + 0.5));
    sum +=
        idf * (kNameWeight * saturated(c.name / nameNorm) + kSummaryWeight * saturated(c.summary) +
               kTextWeight * saturated(c.text / textNorm));
  }
  sum *= 1 + kNear * counts.closeness + kSideBySide * (counts.sideBySide ? 1 : 0);
  return std::round(sum * 1e6) / 1e6;
}

}  // namespace quibbet::Scoring
