#include "search/IndexSearch.h"

#include <iterator>

#include "pool/WorkPool.h"

namespace quibbet::search {

void IndexSearch::feed(const store::StoreReader::IndexPiece& piece) {
  piece.forEachEntry(damage_, [&](const store::StoreLayout::IndexLine& line) {
    if (!modulePattern_.empty() && !modules_.contains(line.module)) return;
    if (std::optional<Placing> p = pattern_.place(line.module, line.name)) {
      hits_.push_back({*p, {std::string(line.module), std::string(line.name)}});
    }
  });
}

void IndexSearch::merge(IndexSearch&& other) {
  damage_.merge(other.damage_);
  hits_.insert(hits_.end(), std::make_move_iterator(other.hits_.begin()),
               std::make_move_iterator(other.hits_.end()));
  other.hits_.clear();
}

std::vector<EntrySpec> IndexSearch::results() {
  std::vector<Hit> views;
  views.reserve(hits_.size());
  for (const Found& f : hits_) views.push_back({f.placing, f.spec.specModule, f.spec.specFunction});
  return ordered(views);
}

namespace {

// A piece of the index copied for a worker, its buffer used again later
// (fresh memory costs a page fault per page).
struct Piece {
  std::string lines;
  std::size_t firstLine = 0;
};

}  // namespace

std::optional<SearchResult> searchIndex(const std::string& dir, std::string_view pattern,
                                        std::string_view modulePattern, std::size_t threads) {
  threads = std::max<std::size_t>(threads, 1);
  std::vector<IndexSearch> searches(threads, IndexSearch(pattern, modulePattern));
  bool found = false;
  {
    pool::WorkPool<Piece> pool(threads, [&](Piece& piece, std::size_t worker) {
      searches[worker].feed({piece.lines, piece.firstLine});
    });
    // A worker's failure stops the reading. It concerns lines read before
    // anything the reading could fail on later, so it is the one reported,
    // as on one thread, where the lines are ranked as they are read.
    struct Stopped {};
    std::exception_ptr readFailure;
    try {
      found = store::StoreReader::readIndex(dir, [&](const store::StoreReader::IndexPiece& lines) {
        Piece piece = pool.spare();
        piece.lines.assign(lines.lines);
        piece.firstLine = lines.firstLine;
        if (!pool.push(std::move(piece))) throw Stopped{};
      });
    } catch (const Stopped&) {
      found = true;
    } catch (...) {
      readFailure = std::current_exception();
    }
    if (std::optional<pool::PoolFailure> failure = pool.finish())
      std::rethrow_exception(failure->error);
    if (readFailure) std::rethrow_exception(readFailure);
  }
  if (!found) return std::nullopt;
  for (std::size_t t = 1; t < threads; ++t) searches[0].merge(std::move(searches[t]));
  return SearchResult{searches[0].results(), searches[0].damage()};
}

}  // namespace quibbet::search
