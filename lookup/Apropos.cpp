/*
 * Searches stored entry texts for a word, ignoring case, with reading and matching spread over a
 * pool. Each task writes just its own slot of a shared outcome list; once the pool returns, the
 * calling thread turns the slots into missing-entry reports and a sorted list of matches.
 */
#include "lookup/Apropos.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "base/Latin1.h"
#include "lookup/Ranking.h"
#include "lookup/StoreView.h"
#include "lookup/WorkPool.h"

namespace quibbet::Lookup {

// The word must come folded already; the text is folded as it is compared. With "map" in "a Map",
// the scan stops at 'M' (offset 2) and "ap" then matches.
bool containsFolded(std::string_view text, std::string_view foldedWord) {
  if (foldedWord.empty()) return true;
  if (foldedWord.size() > text.size()) return false;
  // The first character in either case, found with memchr; then the rest.
  const unsigned char first = static_cast<unsigned char>(foldedWord[0]);
  // A capital folds to the code 0x20 below it; nothing else folds at all.
  const unsigned char capital = static_cast<unsigned char>(first - 0x20);
  // For 'm' (0x6D) the capital is 0x4D and both are sought; for '1' (0x31), 0x11 is no capital, so
  // one scan is enough.
  const unsigned char other =
      first >= 0x20 && Latin1::isUpper(capital) && Latin1::toLower(capital) == first ? capital
                                                                                     : first;
  const char* base = text.data();
  // The last offset where the word still fits, which keeps hit[i] inside the text; the size check
  // above stops the subtraction from wrapping.
  const std::size_t last = text.size() - foldedWord.size();
  for (std::size_t at = 0; at <= last;) {
    const void* a = std::memchr(base + at, first, last - at + 1);
    const void* b = other == first ? nullptr : std::memchr(base + at, other, last - at + 1);
    if (!a && !b) return false;
    const char* hit = static_cast<const char*>(!a ? b : !b ? a : std::min(a, b));
    std::size_t i = 1;
    while (i < foldedWord.size() &&
           Latin1::toLower(static_cast<unsigned char>(hit[i])) ==
               static_cast<unsigned char>(foldedWord[i])) {
      ++i;
    }
    if (i == foldedWord.size()) return true;
    // Going on one past the hit, not past the matched part, finds "aab" in "aaab".
    at = static_cast<std::size_t>(hit - base) + 1;
  }
  return false;
}

std::vector<EntrySpec> aproposSearch(StoreView& store, const std::vector<EntrySpec>& specs,
                                     std::string_view word, std::size_t threads,
                                     const std::function<void(const EntrySpec&)>& missing) {
  enum class Outcome : unsigned char { NoMatch, Match, Missing };
  const std::string foldedWord = Latin1::folded(word);
  std::vector<Outcome> outcomes(specs.size(), Outcome::NoMatch);
  std::optional<PoolFailure> failure =
      forEachIndex(specs.size(), threads, [&](std::size_t i, std::size_t) {
        std::optional<std::string> text = store.readEntry(specs[i]);
        if (!text) {
          outcomes[i] = Outcome::Missing;
        } else if (containsFolded(*text, foldedWord)) {
          outcomes[i] = Outcome::Match;
        }
      });
  // Every entry before the failed one was searched: its missing entries
  // are reported first, as on one thread.
  const std::size_t end = failure ? failure->item : specs.size();
  std::vector<EntrySpec> found;
  for (std::size_t i = 0; i < end; ++i) {
    if (outcomes[i] == Outcome::Missing) missing(specs[i]);
    if (outcomes[i] == Outcome::Match) found.push_back(specs[i]);
  }
  // Thrown only after the missing entries before the failure are reported; the matches found are
  // dropped.
  if (failure) std::rethrow_exception(failure->error);
  std::sort(found.begin(), found.end(),
            [](const EntrySpec& a, const EntrySpec& b) { return lessForListing(a, b); });
  return found;
}

}  // namespace quibbet::Lookup
