#include "pool/WorkPool.h"

#include <algorithm>

#include "base/Numbers.h"
#include "platform/Platform.h"

namespace quibbet::pool {

std::optional<PoolFailure> forEachIndex(std::size_t count, std::size_t threads,
                                        const std::function<void(std::size_t, std::size_t)>& task) {
  struct Batch {
    std::size_t first = 0, end = 0;
  };
  threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(count, 1));
  // Enough batches for the workers to share the load, few enough that
  // handing them over costs nothing.
  const std::size_t size = std::clamp<std::size_t>(count / (threads * 16), 1, 64);
  // Where each batch stopped: the batch of the earliest failure holds the
  // earliest failed index, at the point where it stopped.
  std::vector<std::size_t> stoppedAt((count + size - 1) / size);
  WorkPool<Batch> pool(threads, [&](Batch& batch, std::size_t worker) {
    for (std::size_t i = batch.first; i < batch.end; ++i) {
      stoppedAt[batch.first / size] = i;
      task(i, worker);
    }
  });
  for (std::size_t first = 0; first < count; first += size) {
    if (!pool.push({first, std::min(count, first + size)})) break;
  }
  std::optional<PoolFailure> failure = pool.finish();
  if (failure) failure->item = stoppedAt[failure->item];
  return failure;
}

std::size_t workerThreads() {
  if (std::optional<std::string> value = platform::process().getEnv("QUIBBET_THREADS")) {
    if (std::optional<std::int32_t> n = Numbers::parseWhole(*value); n && *n > 0) {
      return static_cast<std::size_t>(*n);
    }
  }
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores == 0 ? 1 : cores, 1, 16);
}

}  // namespace quibbet::pool
