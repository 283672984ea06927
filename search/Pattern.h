// How the lookup ranks and orders what it finds. Seven ranks, best first:
// the name equals the pattern, begins with it, contains it, then the same
// three ignoring letter case, and last the pattern's characters in order,
// not necessarily adjacent, ignoring case (a shorter span ranks higher).
// Within a rank, results come in the listing order of their module and
// name (store/Listing.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/FoldedWord.h"
#include "store/Records.h"

namespace quibbet::search {

using QuibbetDatabase::EntrySpec;

struct Rank {
  int level;         // 0 (exact) to 6 (scattered)
  std::size_t span;  // for level 6: the length of the shortest matching stretch,
                     // at most Scatter::maxSpan of the pattern's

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

  // Whether the text holds the pattern's characters in any letter case,
  // folded on characters as -s and -k fold them (-m).
  bool contains(std::string_view text) const;

 private:
  bool ascii_;
  std::string bytes_, foldedBytes_;  // an ASCII pattern
  std::u32string chars_, folded_;
  FoldedWord word_;
};

// Where an entry stands for a -s pattern: its name's rank and, when the
// pattern was split at a dot into a module part and a name part, its
// module's rank (a match of the whole name counts its module as exact).
// Placings order by the worse of the two levels, then the name's level,
// the module's, the name's span and the module's: the whole-name matches
// and the split ones in one order.
struct Placing {
  Rank name;
  Rank module{0, 0};

  friend bool operator==(const Placing&, const Placing&) = default;
};
bool placedBefore(const Placing& a, const Placing& b);

// A -s pattern. It matches a name as one pattern; and where it holds a
// dot, also each way that a dot splits it into a module part (not empty)
// matching the module and a name part matching the name, so that
// "json.dumps" finds dumps in json, and "Path.glob" still the name
// Path.glob. An entry's placing is the best of the ways it matches.
class SearchPattern {
 public:
  explicit SearchPattern(std::string_view pattern);
  std::optional<Placing> place(std::string_view module, std::string_view name) const;

 private:
  Pattern whole_;
  std::vector<std::pair<Pattern, Pattern>> splits_;  // module part, name part
};

// A placed entry, viewing the module and name of a record kept elsewhere.
struct Hit {
  Placing placing;
  std::string_view module;
  std::string_view name;
};

// A hit's module and name with their folded bytes (Latin1::folded), made
// once a hit: what the listing order compares first.
struct ListingKey {
  std::string_view module, name, foldedModule, foldedName;
};

// Whether a hit goes before another: by placing, then in listing order
// (Latin1::lessForListing over the module, then the name).
bool hitBefore(const Placing& a, const ListingKey& ka, const Placing& b, const ListingKey& kb);

// The hits best rank first, each rank in listing order, and each entry
// once: equal entries have equal ranks and sort next to each other.
std::vector<EntrySpec> ordered(std::vector<Hit>& hits);

// The entries whose name matches, best rank first, the pattern taken as a
// name alone; `modulePattern`, when not empty, keeps the modules that
// contain it.
std::vector<EntrySpec> rankedSearch(const std::vector<EntrySpec>& specs, std::string_view pattern,
                                    std::string_view modulePattern);

}  // namespace quibbet::search
