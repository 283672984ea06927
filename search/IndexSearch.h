// quibbet-lookup -s: the index ranked as it is read. Pieces of whole lines
// go from the reading thread to the work pool, each worker ranking its
// pieces into hits of its own; the hits are then merged and ordered, so the
// result does not depend on the number of threads.
#pragma once

#include <cstddef>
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

  // Damaged lines are passed over, the first of them noted.
  void feed(const store::StoreReader::IndexPiece& piece);

  // Takes over what another search of the same pattern found.
  void merge(IndexSearch&& other);

  // What was found, best first.
  std::vector<EntrySpec> results();

  // The first damaged line fed.
  const std::optional<store::StoreReader::IndexDamage>& damage() const { return damage_.first(); }

 private:
  struct Found {
    Placing placing;
    EntrySpec spec;
  };
  SearchPattern pattern_;
  std::string modulePattern_;
  Pattern modules_;
  std::vector<Found> hits_;
  store::StoreReader::FirstDamage damage_;
};

struct SearchResult {
  std::vector<EntrySpec> found;                           // best first
  std::optional<store::StoreReader::IndexDamage> damage;  // the first damaged line passed over
};

// What matches; nullopt when the store has no index.
std::optional<SearchResult> searchIndex(const std::string& dir, std::string_view pattern,
                                        std::string_view modulePattern, std::size_t threads);

}  // namespace quibbet::search
