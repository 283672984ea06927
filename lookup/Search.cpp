#include "lookup/Search.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lookup/Ranking.h"

namespace quibbet::Lookup {

namespace {

// Pieces waiting for a worker; at most a few, so that memory stays a few
// pieces whatever the size of the index.
class PieceQueue {
 public:
  explicit PieceQueue(std::size_t limit) : limit_(limit) {}

  // A copy of the lines, in a buffer used before where there is one (fresh
  // memory costs a page fault per page). False when the workers have
  // stopped (one of them failed).
  bool push(std::string_view lines) {
    std::unique_lock<std::mutex> lock(mutex_);
    space_.wait(lock, [&] { return pieces_.size() < limit_ || stopped_; });
    if (stopped_) return false;
    std::string piece;
    if (!spare_.empty()) {
      piece = std::move(spare_.back());
      spare_.pop_back();
    }
    lock.unlock();
    piece.assign(lines);
    lock.lock();
    pieces_.push_back(std::move(piece));
    ready_.notify_one();
    return true;
  }

  // A piece done with, for a later push.
  void recycle(std::string piece) {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(piece));
  }

  // The next piece, or nullopt once the reading is done and nothing is left.
  std::optional<std::string> pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return !pieces_.empty() || closed_ || stopped_; });
    if (stopped_ || pieces_.empty()) return std::nullopt;
    std::string piece = std::move(pieces_.front());
    pieces_.pop_front();
    space_.notify_one();
    return piece;
  }

  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

  void stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
    ready_.notify_all();
    space_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<std::string> pieces_;
  std::vector<std::string> spare_;
  std::size_t limit_;
  bool closed_ = false, stopped_ = false;
};

}  // namespace

std::vector<EntrySpec> searchIndex(StoreView& store, std::string_view pattern,
                                   std::string_view modulePattern, std::size_t threads) {
  if (threads <= 1) {
    IndexSearch search(pattern, modulePattern);
    store.readIndexInPieces([&](std::string_view lines) { search.feed(lines); });
    return search.results();
  }
  std::vector<IndexSearch> searches(threads, IndexSearch(pattern, modulePattern));
  std::vector<std::exception_ptr> failures(threads);
  PieceQueue queue(2 * threads);
  std::vector<std::thread> pool;
  for (std::size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      try {
        while (std::optional<std::string> piece = queue.pop()) {
          searches[t].feed(*piece);
          queue.recycle(std::move(*piece));
        }
      } catch (...) {
        failures[t] = std::current_exception();
        queue.stop();
      }
    });
  }
  std::exception_ptr readFailure;
  try {
    store.readIndexInPieces([&](std::string_view lines) {
      if (!queue.push(lines)) throw std::runtime_error("stopped");
    });
  } catch (...) {
    readFailure = std::current_exception();
  }
  queue.close();
  if (readFailure) queue.stop();
  for (std::thread& t : pool) t.join();
  // A damaged line reads the same from every worker; a read failure
  // (or a missing index) comes before anything a worker could not do.
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  if (readFailure) std::rethrow_exception(readFailure);
  for (std::size_t t = 1; t < threads; ++t) searches[0].merge(std::move(searches[t]));
  return searches[0].results();
}

}  // namespace quibbet::Lookup
