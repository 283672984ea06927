// One pool of worker threads, for the reader's -s, -k and --html. The
// caller's thread hands items over in order; the workers take them in that
// order, at most a few waiting at a time, so memory stays a few items
// whatever the input. A failure stops the pool, and the failure reported is
// that of the earliest item that failed: every item before it was taken
// and is finished when the pool is, so a caller that puts results back in
// item order gets the same output for any number of threads. Each worker
// thread has a table of open files of its own (Process::ownFileTable): a
// task closes on its thread the files it opens there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Process.h"

namespace quibbet::pool {

struct PoolFailure {
  std::size_t item;  // its number, in the order the items were handed over
  std::exception_ptr error;
};

template <typename Item>
class WorkPool {
 public:
  // task(item, worker) with worker < threads. With one thread the task runs
  // on the caller's thread, inside push.
  using Task = std::function<void(Item&, std::size_t worker)>;

  WorkPool(std::size_t threads, Task task)
      : task_(std::move(task)), limit_(2 * std::max<std::size_t>(threads, 1)) {
    if (threads > 1) {
      for (std::size_t w = 0; w < threads; ++w) pool_.emplace_back([this, w] { work(w); });
    }
  }

  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool() { finish(); }

  // Hands the next item over, waiting while the queue is full. False once a
  // task has failed: the caller stops handing items over.
  bool push(Item item) {
    if (pool_.empty()) {
      if (failure_) return false;
      run(item, handed_++, 0);
      recycle(std::move(item));
      return !failure_;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    space_.wait(lock, [&] { return queue_.size() < limit_ || failure_; });
    if (failure_) return false;
    queue_.push_back({handed_++, std::move(item)});
    ready_.notify_one();
    return true;
  }

  // An item a task is done with (a buffer keeps its memory), else a new one.
  Item spare() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (spare_.empty()) return Item{};
    Item item = std::move(spare_.back());
    spare_.pop_back();
    return item;
  }

  // Waits for every task; the failure of the earliest failed item, if any.
  std::optional<PoolFailure> finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      ready_.notify_all();
    }
    for (std::thread& t : pool_) t.join();
    pool_.clear();
    return failure_;
  }

 private:
  void work(std::size_t worker) {
    platform::process().ownFileTable();
    for (;;) {
      std::pair<std::size_t, Item> next;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return !queue_.empty() || closed_ || failure_; });
        if (failure_ || queue_.empty()) return;
        next = std::move(queue_.front());
        queue_.pop_front();
        space_.notify_one();
      }
      run(next.second, next.first, worker);
      recycle(std::move(next.second));
    }
  }

  void run(Item& item, std::size_t number, std::size_t worker) {
    try {
      task_(item, worker);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_ || number < failure_->item)
        failure_ = PoolFailure{number, std::current_exception()};
      ready_.notify_all();
      space_.notify_all();
    }
  }

  void recycle(Item item) {
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(item));
  }

  Task task_;
  std::size_t limit_;
  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable ready_, space_;
  std::deque<std::pair<std::size_t, Item>> queue_;
  std::vector<Item> spare_;
  std::size_t handed_ = 0;
  bool closed_ = false;
  std::optional<PoolFailure> failure_;
};

// task(i, worker) for i = 0 .. count - 1 on the pool, handed over in small
// batches. The failure of the earliest i that failed; every i before it
// was run.
std::optional<PoolFailure> forEachIndex(std::size_t count, std::size_t threads,
                                        const std::function<void(std::size_t, std::size_t)>& task);

// The threads that -s, -k and --html use: QUIBBET_THREADS when it is a
// positive whole number, else one per core, at most 16.
std::size_t workerThreads();

}  // namespace quibbet::pool
