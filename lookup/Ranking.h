// How the lookup ranks and orders what it finds. Seven ranks, best first:
// the name equals the pattern, begins with it, contains it, then the same
// three ignoring letter case, and last the pattern's characters in order,
// not necessarily adjacent, ignoring case (a shorter span ranks higher).
// Within a rank, results come in the listing order of their module and
// name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/QuibbetDatabase.h"
#include "store/StoreReader.h"

namespace quibbet::Lookup {

using QuibbetDatabase::EntrySpec;

struct Rank {
  int level;         // 0 (exact) to 6 (scattered)
  std::size_t span;  // for level 6: the length of the shortest matching stretch

  friend bool operator==(const Rank&, const Rank&) = default;
};

// A pattern prepared once for many names. Pattern and names are compared
// as characters, each decoded by the one rule (UTF-8 where valid, else
// Latin-1), letter case folded on characters; an ASCII pattern works on the
// stored bytes directly, which give the same result.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);

  // The best rank of the name, or nullopt when it does not match at all.
  std::optional<Rank> rank(std::string_view name) const;

  // Whether the text holds the pattern's characters as they are (-m).
  bool contains(std::string_view text) const;

 private:
  bool ascii_;
  std::string bytes_, foldedBytes_;  // an ASCII pattern
  std::u32string chars_, folded_;
  std::string utf8_;  // the characters as UTF-8
};

// The listing order of entries: module first, then name, each compared
// as Latin1::lessForListing does.
bool lessForListing(const EntrySpec& a, const EntrySpec& b);

// The entries whose name matches, best rank first; `modulePattern`, when
// not empty, keeps the modules that contain it.
std::vector<EntrySpec> rankedSearch(const std::vector<EntrySpec>& specs, std::string_view pattern,
                                    std::string_view modulePattern);

// The same over the index's text itself, fed piece by piece as it is read,
// in one pass over each line and with no record made for a line that does
// not match; an entry listed twice is found once.
class IndexSearch {
 public:
  IndexSearch(std::string_view pattern, std::string_view modulePattern)
      : pattern_(pattern), modulePattern_(modulePattern), modules_(modulePattern) {}

  // Damaged lines are passed over, the first of them noted.
  void feed(const StoreReader::IndexPiece& piece);

  // Takes over what another search of the same pattern found.
  void merge(IndexSearch&& other);

  // What was found, best first.
  std::vector<EntrySpec> results();

  // The first damaged line fed.
  const std::optional<StoreReader::IndexDamage>& damage() const { return damage_; }

 private:
  struct Found {
    Rank rank;
    EntrySpec spec;
  };
  Pattern pattern_;
  std::string modulePattern_;
  Pattern modules_;
  std::vector<Found> hits_;
  std::optional<StoreReader::IndexDamage> damage_;
};

// The names sorted in listing order, each once.
std::vector<std::string> sortedNames(std::vector<std::string> names);

}  // namespace quibbet::Lookup
