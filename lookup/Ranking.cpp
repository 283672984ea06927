/*
 * Scores names against a pattern and turns the matches into a sorted list without repeats.
 * Pattern::rank gives a name its level and, for a scattered match, its span; hitBefore sorts by
 * these, then by module and name. Two paths end in ordered(): rankedSearch filters a list held in
 * memory, while IndexSearch gathers hits piece by piece in feed, joins those of other searches in
 * merge, and sorts when results is called. Hits are sorted as views, so the strings behind them
 * must stay unchanged until ordered() returns.
 */
#include "lookup/Ranking.h"

#include <algorithm>
#include <iterator>
#include <tuple>

#include "base/Failure.h"
#include "base/Latin1.h"

namespace quibbet::Lookup {

namespace {

// Whether the pattern stands at `at` in the name, exactly and ignoring case.
struct MatchAt {
  bool exact;
  bool folded;
};

// The caller keeps at + pattern.size() within the name, and foldedPattern must be as long as
// pattern, since both are read at j. The loop ends early once both flags are false.
MatchAt matchAt(std::string_view name, std::size_t at, std::string_view pattern,
                std::string_view foldedPattern) {
  MatchAt m{true, true};
  for (std::size_t j = 0; j < pattern.size() && (m.exact || m.folded); ++j) {
    unsigned char c = static_cast<unsigned char>(name[at + j]);
    if (c != static_cast<unsigned char>(pattern[j])) m.exact = false;
    if (Latin1::toLower(c) != static_cast<unsigned char>(foldedPattern[j])) m.folded = false;
  }
  return m;
}

// The shortest stretch of the name that holds the folded pattern's
// characters in order, or nullopt.
std::optional<std::size_t> scatteredSpan(std::string_view name, std::string_view foldedPattern) {
  if (foldedPattern.empty()) return 0;
  const unsigned char first = static_cast<unsigned char>(foldedPattern[0]);
  std::optional<std::size_t> best;
  for (std::size_t start = 0; start < name.size(); ++start) {
    if (Latin1::toLower(static_cast<unsigned char>(name[start])) != first) continue;
    std::size_t at = start, matched = 1;
    // The count is tested before `at` moves, so `at` rests on the last matched character and at -
    // start + 1 is the span. For "ac" in "abcac", start 0 gives 3 and start 3 gives 2, so the
    // result is 2.
    while (matched < foldedPattern.size() && ++at < name.size()) {
      if (Latin1::toLower(static_cast<unsigned char>(name[at])) ==
          static_cast<unsigned char>(foldedPattern[matched])) {
        ++matched;
      }
    }
    if (matched < foldedPattern.size()) return best;  // no later start can match either
    std::size_t span = at - start + 1;
    if (!best || span < *best) best = span;
  }
  return best;
}

}  // namespace

Pattern::Pattern(std::string_view pattern) : pattern_(pattern), folded_(Latin1::folded(pattern)) {}

// Every rank needs the pattern's characters in order, ignoring case: one
// walk over the name tells, and most names of an index fail there. Only the
// names that pass are looked at again for the better ranks.
std::optional<Rank> Pattern::rank(std::string_view name) const {
  const std::size_t m = pattern_.size();
  std::size_t matched = 0;
  for (std::size_t i = 0; i < name.size() && matched < m; ++i) {
    if (Latin1::toLower(static_cast<unsigned char>(name[i])) ==
        static_cast<unsigned char>(folded_[matched])) {
      ++matched;
    }
  }
  if (matched < m) return std::nullopt;
  int best = 7;
  // Levels 0 and 1 arise only at position 0, so once best is 2 or less no later position can
  // improve it. An empty pattern gets 0 or 1 at the first position.
  for (std::size_t at = 0; at + m <= name.size() && best > 2; ++at) {
    MatchAt hit = matchAt(name, at, pattern_, folded_);
    int level = 7;
    if (hit.exact) {
      // For the pattern "map": "map" is 0, "maps" 1, "bitmap" 2; ignoring case, "Map" is 3, "Maps"
      // 4 and "BitMap" 5.
      level = at > 0 ? 2 : (m == name.size() ? 0 : 1);
    } else if (hit.folded) {
      level = at > 0 ? 5 : (m == name.size() ? 3 : 4);
    }
    best = std::min(best, level);
  }
  if (best < 7) return Rank{best, 0};
  // The walk at the top has already found the characters in order, so scatteredSpan has a value to
  // dereference here.
  return Rank{6, *scatteredSpan(name, folded_)};
}

bool lessForListing(const EntrySpec& a, const EntrySpec& b) {
  if (a.specModule != b.specModule) return Latin1::lessForListing(a.specModule, b.specModule);
  return Latin1::lessForListing(a.specFunction, b.specFunction);
}

namespace {

struct Hit {
  Rank rank;
  std::string_view module;
  std::string_view name;
};

bool hitBefore(const Hit& a, const Hit& b) {
  if (a.rank.level != b.rank.level) return a.rank.level < b.rank.level;
  if (a.rank.span != b.rank.span) return a.rank.span < b.rank.span;
  if (a.module != b.module) return Latin1::lessForListing(a.module, b.module);
  return Latin1::lessForListing(a.name, b.name);
}

// Sorted, and each entry once: equal entries have equal ranks and sort
// next to each other, the order being total over the bytes.
std::vector<EntrySpec> ordered(std::vector<Hit>& hits) {
  std::sort(hits.begin(), hits.end(), hitBefore);
  std::vector<EntrySpec> found;
  found.reserve(hits.size());
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i > 0 && hits[i].module == hits[i - 1].module && hits[i].name == hits[i - 1].name) continue;
    found.push_back({std::string(hits[i].module), std::string(hits[i].name)});
  }
  return found;
}

}  // namespace

std::vector<EntrySpec> rankedSearch(const std::vector<EntrySpec>& specs, std::string_view pattern,
                                    std::string_view modulePattern) {
  const Pattern p(pattern);
  std::vector<Hit> hits;
  for (const EntrySpec& spec : specs) {
    if (!modulePattern.empty() && spec.specModule.find(modulePattern) == std::string::npos) continue;
    if (std::optional<Rank> r = p.rank(spec.specFunction)) {
      hits.push_back({*r, spec.specModule, spec.specFunction});
    }
  }
  return ordered(hits);
}

void IndexSearch::feed(const StoreReader::IndexPiece& piece) {
  piece.forEachLine([&](const StoreLayout::IndexLine& line) {
    // Tested before either filter, so damage is noted even on a line that would not have matched.
    if (line.damaged()) {
      StoreReader::noteDamage(damage_, line);
      return;
    }
    if (!modulePattern_.empty() && line.module.find(modulePattern_) == std::string_view::npos) {
      return;
    }
    if (std::optional<Rank> r = pattern_.rank(line.name)) {
      // The strings are copied, unlike the views in rankedSearch, because the threaded search
      // reuses a piece's buffer once it has been fed.
      hits_.push_back({*r, {std::string(line.module), std::string(line.name)}});
    }
  });
}

void IndexSearch::merge(IndexSearch&& other) {
  if (other.damage_) {
    // The smaller line number wins, so the order of merging does not matter: 40 here and 12 in the
    // other leave 12.
    if (!damage_ || other.damage_->line < damage_->line) damage_ = other.damage_;
  }
  hits_.insert(hits_.end(), std::make_move_iterator(other.hits_.begin()),
               std::make_move_iterator(other.hits_.end()));
  other.hits_.clear();
}

std::vector<EntrySpec> IndexSearch::results() {
  std::vector<Hit> views;
  views.reserve(hits_.size());
  for (const Found& f : hits_) views.push_back({f.rank, f.spec.specModule, f.spec.specFunction});
  return ordered(views);
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Latin1::lessForListing(a, b); });
  // std::unique drops only neighbouring repeats, so this has to follow the sort.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quibbet::Lookup
