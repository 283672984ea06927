#include "lookup/Ranking.h"

#include <algorithm>
#include <tuple>

#include "support/Latin1.h"

namespace quibbet::Lookup {

namespace {

// The shortest stretch of `text` that holds the pattern's characters in
// order, or nullopt. Both are folded already.
std::optional<std::size_t> scatteredSpan(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  std::optional<std::size_t> best;
  for (std::size_t start = text.find(pattern[0]); start != std::string_view::npos;
       start = text.find(pattern[0], start + 1)) {
    std::size_t at = start, matched = 1;
    while (matched < pattern.size()) {
      at = text.find(pattern[matched], at + 1);
      if (at == std::string_view::npos) return best;  // no later start can match either
      ++matched;
    }
    std::size_t span = at - start + 1;
    if (!best || span < *best) best = span;
  }
  return best;
}

}  // namespace

Pattern::Pattern(std::string_view pattern) : pattern_(pattern), folded_(Latin1::folded(pattern)) {}

std::optional<Rank> Pattern::rank(std::string_view name) const {
  if (name == pattern_) return Rank{0, 0};
  if (name.substr(0, pattern_.size()) == pattern_) return Rank{1, 0};
  if (name.find(pattern_) != std::string_view::npos) return Rank{2, 0};
  const std::string folded = Latin1::folded(name);
  std::string_view f = folded;
  if (f == folded_) return Rank{3, 0};
  if (f.substr(0, folded_.size()) == folded_) return Rank{4, 0};
  if (f.find(folded_) != std::string_view::npos) return Rank{5, 0};
  if (std::optional<std::size_t> span = scatteredSpan(f, folded_)) return Rank{6, *span};
  return std::nullopt;
}

bool lessForListing(const EntrySpec& a, const EntrySpec& b) {
  if (a.specModule != b.specModule) return Latin1::lessForListing(a.specModule, b.specModule);
  return Latin1::lessForListing(a.specFunction, b.specFunction);
}

std::vector<EntrySpec> rankedSearch(const std::vector<EntrySpec>& specs, std::string_view pattern,
                                    std::string_view modulePattern) {
  const Pattern p(pattern);
  struct Hit {
    Rank rank;
    const EntrySpec* spec;
  };
  std::vector<Hit> hits;
  for (const EntrySpec& spec : specs) {
    if (!modulePattern.empty() && spec.specModule.find(modulePattern) == std::string::npos) continue;
    if (std::optional<Rank> r = p.rank(spec.specFunction)) hits.push_back({*r, &spec});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
    if (a.rank.level != b.rank.level) return a.rank.level < b.rank.level;
    if (a.rank.span != b.rank.span) return a.rank.span < b.rank.span;
    return lessForListing(*a.spec, *b.spec);
  });
  std::vector<EntrySpec> found;
  found.reserve(hits.size());
  for (const Hit& h : hits) found.push_back(*h.spec);
  return found;
}

std::vector<std::string> sortedNames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Latin1::lessForListing(a, b); });
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace quibbet::Lookup
