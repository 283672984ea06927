// quibbet-lookup -s: the index ranked where it lies. Pieces of whole lines
// of the mapped index go to the work pool, each worker ranking its pieces
// into hits of its own; the hits are then merged and ordered, so the
// result does not depend on the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/Pattern.h"
#include "store/Records.h"
#include "store/StoreReader.h"

namespace quibbet::search {

using QuibbetDatabase::EntrySpec;

// The ranking over the index's text itself, fed piece by piece as it is
// read, in one pass over each line and with no record made for a line that
// does not match; an entry listed twice is found once.
class IndexSearch {
 public:
  IndexSearch(std::string_view pattern, std::string_view modulePattern)
      : pattern_(pattern), modulePattern_(modulePattern), modules_(modulePattern) {}

  // Ranks the piece of the index read `order`-th. Damaged lines are passed
  // over, the first of them noted by its place in the piece: lines are
  // numbered in the whole index only when one is reported.
  void feed(std::string_view lines, std::size_t order);

  // The same for a piece of the index's bytes as they lie on the disk,
  // keeping the hits sorted. A byte 26 ends the index's text: the piece is
  // cut there, and the pieces after it are dropped (dropAfter).
  void feedBytes(std::string_view bytes, std::size_t order);

  // The first piece fed that a byte 26 cut, if any.
  std::optional<std::size_t> endedIn() const { return endedIn_; }

  // Forgets what the pieces after `order` gave: they lie after the end of
  // the text.
  void dropAfter(std::size_t order);

  // Sorts what this search found, best first: each worker its own. Only
  // the first `most` are kept; the others are counted (passedOver).
  void sort(std::size_t most = SIZE_MAX);

  // Whether sort(most) has nothing to do: feedBytes keeps its hits sorted.
  bool sortedWithin(std::size_t most) const { return sorted_ && hits_.size() <= most; }

  // What the searches found, each sorted, merged best first, each entry
  // once. Their hits are taken.
  static std::vector<EntrySpec> mergedResults(std::vector<IndexSearch>& searches);

  // The hits the searches' sorts left out.
  static std::size_t passedOver(const std::vector<IndexSearch>& searches);

  // Takes over the damage another search of the same pattern met and the
  // lines it counted.
  void mergeDamage(const IndexSearch& other);

  // The first damaged line fed, numbered in the whole index, once every
  // piece before it has been fed (to this search or one merged into it).
  std::optional<store::StoreReader::IndexDamage> damage();

 private:
  template <typename ForEachLine>
  void feedLines(std::size_t order, ForEachLine&& forEachLine);

  struct Found {
    Placing placing;
    EntrySpec spec;
    std::string foldedModule, foldedName;  // folded once, for the order
    std::size_t order;                     // of its piece
    ListingKey key() const {
      return {spec.specModule, spec.specFunction, foldedModule, foldedName};
    }
  };
  static bool before(const Found& a, const Found& b) {
    return hitBefore(a.placing, a.key(), b.placing, b.key());
  }
  struct PieceDamage {
    std::size_t order;
    store::StoreReader::IndexDamage damage;  // its line numbered in its piece
  };
  SearchPattern pattern_;
  std::string modulePattern_;
  Pattern modules_;
  std::vector<Found> hits_;
  std::vector<std::pair<std::size_t, std::size_t>> lineCounts_;  // each piece's order and lines
  std::optional<PieceDamage> damage_;
  std::optional<std::size_t> endedIn_;
  bool sorted_ = true;  // hits_ best first
  std::size_t passedOver_ = 0;
};

struct SearchResult {
  std::vector<EntrySpec> found;                           // best first
  std::optional<store::StoreReader::IndexDamage> damage;  // the first damaged line passed over
  std::size_t total = 0;                                  // all that match, kept or not
};

// What matches; nullopt when the store has no index.
std::optional<SearchResult> searchIndex(const std::string& dir, std::string_view pattern,
                                        std::string_view modulePattern, std::size_t threads);

// The index read once, as text in pieces of whole lines, for a program
// that searches it at every key; `found` false when the store has none.
struct IndexText {
  bool found = false;
  std::vector<std::string> pieces;
};
IndexText readIndexText(const std::string& dir);

// The same search over the index read before, keeping the first `most`
// and counting the rest; an entry the index lists twice is counted twice
// where it falls among the rest.
SearchResult searchIndexText(const IndexText& index, std::string_view pattern,
                             std::string_view modulePattern, std::size_t threads, std::size_t most);

}  // namespace quibbet::search
