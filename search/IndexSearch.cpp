/*
 * Searches index lines for entries that match a pattern, several pieces at a time, and merges what
 * the workers found into one ranked list. A worker feeds its pieces into its own IndexSearch, so
 * nothing is locked; a piece's number, its `order`, later tells which damage came first and what
 * lies past the text's end. searchIndex feeds the mapped file's raw bytes and sorts while feeding,
 * whereas readIndexText and searchIndexText search text held in memory and sort afterwards. Both
 * finish in merged, which needs the feeding, and any dropAfter, to be over.
 */
#include "search/IndexSearch.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>

#include "base/Latin1.h"
#include "platform/Platform.h"
#include "platform/TextMode.h"
#include "pool/WorkPool.h"
#include "store/StoreLayout.h"

namespace quibbet::search {

// The part common to both feeds: `forEachLine` walks the lines, passes them to the callback and
// returns their count.
template <typename ForEachLine>
void IndexSearch::feedLines(std::size_t order, ForEachLine&& forEachLine) {
  store::StoreReader::FirstDamage damage;
  const std::size_t count = forEachLine(damage, [&](const store::StoreLayout::IndexLine& line) {
    // The module filter comes first, so a line it turns away is never placed; an empty module
    // pattern lets all modules through.
    if (!modulePattern_.empty() && !modules_.contains(line.module)) return;
    if (std::optional<Placing> p = pattern_.place(line.module, line.name)) {
      hits_.push_back({*p,
                       {std::string(line.module), std::string(line.name)},
                       Latin1::folded(line.module),
                       Latin1::folded(line.name),
                       order});
    }
  });
  // Noted even for a piece without hits: damage() needs the counts of the pieces before the
  // damaged one.
  lineCounts_.emplace_back(order, count);
  // The lowest order wins, so the damage reported does not depend on which piece was fed first.
  if (damage.first() && (!damage_ || order < damage_->order)) {
    damage_ = PieceDamage{order, *damage.first()};
  }
}

// Leaves the hits unsorted; sort must run before mergedResults.
void IndexSearch::feed(std::string_view lines, std::size_t order) {
  sorted_ = false;
  feedLines(order, [&](store::StoreReader::FirstDamage& damage, const auto& f) {
    return store::StoreLayout::forEachIndexEntry(lines, 1, damage, f);
  });
}

void IndexSearch::feedBytes(std::string_view bytes, std::size_t order) {
  // Other workers may already have searched later pieces, so only the earliest ending piece is
  // noted here; dropAfter removes the rest once all are fed.
  if (const std::size_t end = bytes.find('\x1A'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
    if (!endedIn_ || order < *endedIn_) endedIn_ = order;
  }
  // An index, not an iterator: feeding appends to hits_ and may move its storage.
  const std::size_t from = hits_.size();
  feedLines(order, [&](store::StoreReader::FirstDamage& damage, const auto& f) {
    return store::StoreLayout::forEachIndexEntry<store::StoreLayout::LinesAre::FileBytes>(
        bytes, 1, damage, f);
  });
  // Sorted as they come, on the worker: no second round of threads.
  if (!sorted_) return;
  // The hits before `at` are sorted from earlier pieces, the new ones only after the sort; the
  // merge needs both halves in order.
  const auto at = hits_.begin() + static_cast<std::ptrdiff_t>(from);
  std::sort(at, hits_.end(), before);
  std::inplace_merge(hits_.begin(), at, hits_.end(), before);
}

// The piece `order` itself stays, since its lines before the byte 26 are entries: with 3, pieces 0
// to 3 stay and 4 onwards go. Call it before a limiting sort, because passedOver_ is not corrected
// here.
void IndexSearch::dropAfter(std::size_t order) {
  std::erase_if(hits_, [&](const Found& hit) { return hit.order > order; });
  std::erase_if(lineCounts_, [&](const auto& piece) { return piece.first > order; });
  if (damage_ && damage_->order > order) damage_.reset();
}

void IndexSearch::mergeDamage(const IndexSearch& other) {
  if (other.damage_ && (!damage_ || other.damage_->order < damage_->order)) {
    damage_ = other.damage_;
  }
  // Counts are taken over even when the damage is not, as the pieces before the damage may have
  // gone to different workers. Merging the same search twice would count its lines twice.
  lineCounts_.insert(lineCounts_.end(), other.lineCounts_.begin(), other.lineCounts_.end());
}

void IndexSearch::sort(std::size_t most) {
  if (hits_.size() <= most) {
    if (!sorted_) std::sort(hits_.begin(), hits_.end(), before);
    sorted_ = true;
    return;
  }
  // Only the kept hits need an order: of 500 hits with `most` 100, the best 100 are sorted and 400
  // are added to passedOver_.
  std::partial_sort(hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(most), hits_.end(),
                    before);
  passedOver_ += hits_.size() - most;
  hits_.resize(most);
}

// Each search's hits must be sorted already. The specs are moved out, so the searches have no hits
// left afterwards.
std::vector<EntrySpec> IndexSearch::mergedResults(std::vector<IndexSearch>& searches) {
  // The sorted runs merged two by two, as places: a hit is compared about
  // log2(runs) times, and only its place moves until the end.
  std::vector<std::vector<Found*>> runs;
  for (IndexSearch& search : searches) {
    if (search.hits_.empty()) continue;
    std::vector<Found*>& run = runs.emplace_back();
    run.reserve(search.hits_.size());
    for (Found& hit : search.hits_) run.push_back(&hit);
  }
  const auto placeBefore = [](const Found* a, const Found* b) { return before(*a, *b); };
  while (runs.size() > 1) {
    std::vector<std::vector<Found*>> merged;
    // An odd run out waits for the next round: 5 runs become 3, then 2, then 1.
    for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
      std::vector<Found*>& into = merged.emplace_back();
      into.resize(runs[r].size() + runs[r + 1].size());
      std::merge(runs[r].begin(), runs[r].end(), runs[r + 1].begin(), runs[r + 1].end(),
                 into.begin(), placeBefore);
    }
    if (runs.size() % 2 == 1) merged.push_back(std::move(runs.back()));
    runs = std::move(merged);
  }
  std::vector<EntrySpec> found;
  if (!runs.empty()) {
    found.reserve(runs[0].size());
    for (Found* hit : runs[0]) {
      // An entry listed twice is found twice, next to itself.
      if (found.empty() || !(found.back() == hit->spec)) found.push_back(std::move(hit->spec));
    }
  }
  for (IndexSearch& search : searches) search.hits_ = {};
  return found;
}

std::size_t IndexSearch::passedOver(const std::vector<IndexSearch>& searches) {
  std::size_t total = 0;
  for (const IndexSearch& search : searches) total += search.passedOver_;
  return total;
}

std::optional<store::StoreReader::IndexDamage> IndexSearch::damage() {
  if (!damage_) return std::nullopt;
  store::StoreReader::IndexDamage damage = damage_->damage;
  for (const auto& [order, lines] : lineCounts_) {
    if (order < damage_->order) damage.line += lines;
  }
  return damage;
}

namespace {

// Each worker's hits sorted on the pool (the first `most` of them) unless
// they are already, then merged.
SearchResult merged(std::vector<IndexSearch>& searches, std::size_t most = SIZE_MAX) {
  const std::size_t threads = searches.size();
  const bool sorted = std::all_of(searches.begin(), searches.end(),
                                  [&](const IndexSearch& s) { return s.sortedWithin(most); });
  if (!sorted) {
    if (std::optional<pool::PoolFailure> failure = pool::forEachIndex(
            threads, threads, [&](std::size_t t, std::size_t) { searches[t].sort(most); })) {
      std::rethrow_exception(failure->error);
    }
  }
  // From 1, as searches[0] already holds its own damage and counts.
  for (std::size_t t = 1; t < threads; ++t) searches[0].mergeDamage(searches[t]);
  std::vector<EntrySpec> results = IndexSearch::mergedResults(searches);
  const std::size_t passedOver = IndexSearch::passedOver(searches);
  if (results.size() > most) results.resize(most);
  const std::size_t total = results.size() + passedOver;
  return SearchResult{std::move(results), searches[0].damage(), total};
}

}  // namespace

std::optional<SearchResult> searchIndex(const std::string& dir, std::string_view pattern,
                                        std::string_view modulePattern, std::size_t threads) {
  // At least one: the piece size is divided by it, and merged reads searches[0].
  threads = std::max<std::size_t>(threads, 1);
  // Mapped, not read: the workers take their pieces where they lie, and
  // nothing is copied or made text before it is ranked.
  const std::optional<store::StoreReader::IndexBytes> index =
      store::StoreReader::mapIndexIfAny(dir);
  if (!index) return std::nullopt;
  const std::string_view bytes = index->bytes();
  const platform::MappedFile* const mapped = index->contents.mapped.get();
  // Pieces of whole lines: enough for every worker to share the load.
  constexpr std::size_t kLeastPiece = 64 * 1024;
  // About four pieces a worker, but none planned below 64 KiB: 64 MiB on 4 threads gives pieces of
  // about 4 MiB, while a 100 KiB index keeps to the least size.
  const std::size_t pieceBytes = std::max(kLeastPiece, bytes.size() / (threads * 4) + 1);
  // The cuts are the pieces' borders, one more than there are pieces.
  const std::vector<std::size_t> cuts = store::StoreLayout::wholeLinePieces(bytes, pieceBytes);
  std::vector<IndexSearch> searches(threads, IndexSearch(pattern, modulePattern));
  if (std::optional<pool::PoolFailure> failure =
          pool::forEachIndex(cuts.size() - 1, threads, [&](std::size_t i, std::size_t worker) {
            searches[worker].feedBytes(bytes.substr(cuts[i], cuts[i + 1] - cuts[i]), i);
            // Its hits are copies: the piece's pages go back at once.
            if (mapped) mapped->releasePages(cuts[i], cuts[i + 1] - cuts[i]);
          })) {
    std::rethrow_exception(failure->error);
  }
  // The text ends at the first byte 26: what lies after it is no entry.
  std::optional<std::size_t> ended;
  for (const IndexSearch& search : searches) {
    if (search.endedIn() && (!ended || *search.endedIn() < *ended)) ended = search.endedIn();
  }
  if (ended) {
    for (IndexSearch& search : searches) search.dropAfter(*ended);
  }
  return merged(searches);
}

IndexText readIndexText(const std::string& dir) {
  // Pieces small enough that every worker gets some of a small index.
  constexpr std::size_t kPieceBytes = 64 * 1024;
  IndexText index;
  index.found = store::StoreReader::readIndexInOrder(
      dir, [&](const platform::FileSystem::FilePiece& lines, std::size_t) {
        std::string text(lines.bytes);
        if (!lines.isText) platform::textFromFileBytes(text);
        std::size_t start = 0;
        while (start < text.size()) {
          // The search starts on the piece's last planned byte, so a line feed there ends it at
          // exactly kPieceBytes; otherwise the piece runs on to the end of its line. With the next
          // line feed at 70000, a piece from 0 is 70001 bytes long.
          std::size_t end = text.find('\n', std::min(start + kPieceBytes, text.size()) - 1);
          end = end == std::string::npos ? text.size() : end + 1;
          index.pieces.push_back(text.substr(start, end - start));
          start = end;
        }
      });
  return index;
}

SearchResult searchIndexText(const IndexText& index, std::string_view pattern,
                             std::string_view modulePattern, std::size_t threads,
                             std::size_t most) {
  // No more workers than pieces, yet one for an empty index, so that merged still has a
  // searches[0].
  threads = std::max<std::size_t>(std::min(threads, index.pieces.size()), 1);
  std::vector<IndexSearch> searches(threads, IndexSearch(pattern, modulePattern));
  if (std::optional<pool::PoolFailure> failure = pool::forEachIndex(
          index.pieces.size(), threads,
          [&](std::size_t i, std::size_t worker) { searches[worker].feed(index.pieces[i], i); })) {
    std::rethrow_exception(failure->error);
  }
  return merged(searches, most);
}

}  // namespace quibbet::search
