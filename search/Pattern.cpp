#include "search/Pattern.h"

#include <algorithm>
#include <iterator>
#include <tuple>
#include <vector>

#include "base/DisplayText.h"
#include "base/Failure.h"
#include "base/Latin1.h"
#include "base/Scatter.h"

namespace quibbet::search {

namespace {

// Letter case folded on either kind of text: stored bytes (an ASCII pattern
// over an ASCII name) or decoded characters.
inline char32_t foldOf(char c) { return Latin1::toLower(static_cast<unsigned char>(c)); }
inline char32_t foldOf(char32_t c) { return DisplayText::foldChar(c); }
inline char32_t valueOf(char c) { return static_cast<unsigned char>(c); }
inline char32_t valueOf(char32_t c) { return c; }

// Whether the pattern stands at `at` in the name, exactly and ignoring case.
struct MatchAt {
  bool exact;
  bool folded;
};

template <typename View>
MatchAt matchAt(View name, std::size_t at, View pattern, View foldedPattern) {
  MatchAt m{true, true};
  for (std::size_t j = 0; j < pattern.size() && (m.exact || m.folded); ++j) {
    if (name[at + j] != pattern[j]) m.exact = false;
    if (foldOf(name[at + j]) != valueOf(foldedPattern[j])) m.folded = false;
  }
  return m;
}

// The shortest stretch of the name that holds the folded pattern's
// characters in order, or nullopt, in one walk over the name: for each
// place in the pattern, the latest start from which the name so far holds
// the pattern up to that place. Time: the name's length times the
// pattern's, however often the letters repeat.
template <typename View>
std::optional<std::size_t> scatteredSpan(View name, View foldedPattern) {
  const std::size_t m = foldedPattern.size();
  if (m == 0) return 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  thread_local std::vector<std::size_t> latest;
  latest.assign(m, kNone);
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char32_t c = foldOf(name[i]);
    // From the back, so that one character of the name moves one place.
    for (std::size_t j = m - 1; j > 0; --j) {
      if (c == valueOf(foldedPattern[j]) && latest[j - 1] != kNone) latest[j] = latest[j - 1];
    }
    if (c == valueOf(foldedPattern[0])) latest[0] = i;
    if (latest[m - 1] != kNone && (!best || i - latest[m - 1] + 1 < *best)) {
      best = i - latest[m - 1] + 1;
    }
  }
  return best;
}

// Every rank needs the pattern's characters in order, ignoring case: one
// walk over the name tells, and most names of an index fail there. Only the
// names that pass are looked at again for the better ranks.
template <typename View>
std::optional<Rank> rankIn(View name, View pattern, View folded) {
  const std::size_t m = pattern.size();
  std::size_t matched = 0;
  for (std::size_t i = 0; i < name.size() && matched < m; ++i) {
    if (foldOf(name[i]) == valueOf(folded[matched])) ++matched;
  }
  if (matched < m) return std::nullopt;
  int best = 7;
  for (std::size_t at = 0; at + m <= name.size() && best > 2; ++at) {
    MatchAt hit = matchAt(name, at, pattern, folded);
    int level = 7;
    if (hit.exact) {
      level = at > 0 ? 2 : (m == name.size() ? 0 : 1);
    } else if (hit.folded) {
      level = at > 0 ? 5 : (m == name.size() ? 3 : 4);
    }
    best = std::min(best, level);
  }
  if (best < 7) return Rank{best, 0};
  return Rank{6, *scatteredSpan(name, folded)};
}

// A scattered match kept only when close enough, the span in characters.
std::optional<Rank> close(std::optional<Rank> r, std::size_t patternLength) {
  if (r && r->level == 6 && r->span > Scatter::maxSpan(patternLength)) return std::nullopt;
  return r;
}

}  // namespace

Pattern::Pattern(std::string_view pattern) : word_(pattern) {
  DisplayText::decodeLine(pattern, chars_);
  for (char32_t c : chars_) folded_.push_back(DisplayText::foldChar(c));
  ascii_ = DisplayText::isAscii(pattern);
  if (ascii_) {
    bytes_.assign(pattern);
    foldedBytes_ = Latin1::folded(pattern);
  }
}

std::optional<Rank> Pattern::rank(std::string_view name) const {
  if (ascii_) {
    // An ASCII pattern meets only ASCII bytes, so the stored bytes serve
    // for every rank; only a stretch with other characters in it is
    // measured again in characters.
    std::optional<Rank> r = rankIn<std::string_view>(name, bytes_, foldedBytes_);
    if (!r || r->level < 6) return r;
    if (DisplayText::isAscii(name)) return close(r, bytes_.size());
  } else if (DisplayText::isAscii(name)) {
    return std::nullopt;
  }
  thread_local std::u32string decoded;
  decoded.clear();
  DisplayText::decodeLine(name, decoded);
  return close(rankIn<std::u32string_view>(decoded, chars_, folded_), chars_.size());
}

bool Pattern::contains(std::string_view text) const { return word_.foundIn(text); }

bool placedBefore(const Placing& a, const Placing& b) {
  const int worstA = std::max(a.name.level, a.module.level);
  const int worstB = std::max(b.name.level, b.module.level);
  return std::tie(worstA, a.name.level, a.module.level, a.name.span, a.module.span) <
         std::tie(worstB, b.name.level, b.module.level, b.name.span, b.module.span);
}

SearchPattern::SearchPattern(std::string_view pattern) : whole_(pattern) {
  for (std::size_t dot = pattern.find('.'); dot != std::string_view::npos;
       dot = pattern.find('.', dot + 1)) {
    if (dot > 0)
      splits_.emplace_back(Pattern(pattern.substr(0, dot)), Pattern(pattern.substr(dot + 1)));
  }
}

std::optional<Placing> SearchPattern::place(std::string_view module, std::string_view name) const {
  std::optional<Placing> best;
  if (std::optional<Rank> r = whole_.rank(name)) best = Placing{*r};
  for (const auto& [modulePart, namePart] : splits_) {
    const std::optional<Rank> m = modulePart.rank(module);
    if (!m) continue;
    const std::optional<Rank> n = namePart.rank(name);
    if (!n) continue;
    const Placing placing{*n, *m};
    if (!best || placedBefore(placing, *best)) best = placing;
  }
  return best;
}

// The order is total over the bytes. The listing order compares the
// folded bytes first (Latin1::lessForListing): each hit's are folded once,
// and compared as strings compare, shorter first where one begins the
// other; equal folded, the bytes decide.
bool hitBefore(const Placing& a, const ListingKey& ka, const Placing& b, const ListingKey& kb) {
  if (!(a == b)) return placedBefore(a, b);
  if (const int c = ka.foldedModule.compare(kb.foldedModule)) return c < 0;
  if (ka.module != kb.module) return ka.module < kb.module;
  if (const int c = ka.foldedName.compare(kb.foldedName)) return c < 0;
  return ka.name < kb.name;
}

std::vector<EntrySpec> ordered(std::vector<Hit>& hits) {
  struct Keyed {
    const Hit* hit;
    std::string module, name;  // folded
    ListingKey key() const { return {hit->module, hit->name, module, name}; }
  };
  std::vector<Keyed> keyed;
  keyed.reserve(hits.size());
  for (const Hit& hit : hits) {
    keyed.push_back({&hit, Latin1::folded(hit.module), Latin1::folded(hit.name)});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return hitBefore(a.hit->placing, a.key(), b.hit->placing, b.key());
  });
  std::vector<EntrySpec> found;
  found.reserve(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const Hit& hit = *keyed[i].hit;
    if (i > 0 && hit.module == keyed[i - 1].hit->module && hit.name == keyed[i - 1].hit->name) {
      continue;
    }
    found.push_back({std::string(hit.module), std::string(hit.name)});
  }
  return found;
}

std::vector<EntrySpec> rankedSearch(const std::vector<EntrySpec>& specs, std::string_view pattern,
                                    std::string_view modulePattern) {
  const Pattern p(pattern), modules(modulePattern);
  std::vector<Hit> hits;
  for (const EntrySpec& spec : specs) {
    if (!modulePattern.empty() && !modules.contains(spec.specModule)) continue;
    if (std::optional<Rank> r = p.rank(spec.specFunction)) {
      hits.push_back({{*r}, spec.specModule, spec.specFunction});
    }
  }
  return ordered(hits);
}

}  // namespace quibbet::search
