// The pool's promise to its callers: every item is run once, and when
// items fail, the failure reported is the earliest item's, whatever the
// threads and however late it fails, with every item before it run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pool/WorkPool.h"

namespace quibbet::pool {
namespace {

std::string messageOf(const PoolFailure& failure) {
  try {
    std::rethrow_exception(failure.error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

TEST(WorkPool, TheEarliestFailureIsTheOneReported) {
  struct Case {
    const char* what;
    std::set<std::size_t> failing;
    std::size_t earliest;
  };
  const Case cases[] = {
      {"none", {}, 0},
      {"one", {40}, 40},
      {"the first item", {0, 90}, 0},
      // The later one fails first: the earlier waits before it throws.
      {"a later one fails sooner", {30, 70}, 30},
      {"the last", {99}, 99},
  };
  for (std::size_t threads : {1, 2, 4, 8}) {
    for (const Case& c : cases) {
      std::vector<std::atomic<int>> ran(100);
      const std::optional<PoolFailure> failure =
          forEachIndex(ran.size(), threads, [&](std::size_t i, std::size_t) {
            ++ran[i];
            if (c.failing.count(i) == 0) return;
            if (i == c.earliest && threads > 1)
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
            throw std::runtime_error("item " + std::to_string(i));
          });
      const std::string where = std::string(c.what) + ", " + std::to_string(threads) + " threads";
      if (c.failing.empty()) {
        EXPECT_FALSE(failure) << where;
        for (const auto& n : ran) EXPECT_EQ(n.load(), 1) << where;
        continue;
      }
      ASSERT_TRUE(failure) << where;
      EXPECT_EQ(failure->item, c.earliest) << where;
      EXPECT_EQ(messageOf(*failure), "item " + std::to_string(c.earliest)) << where;
      for (std::size_t i = 0; i <= c.earliest; ++i)
        EXPECT_EQ(ran[i].load(), 1) << where << ": " << i;
      for (const auto& n : ran) EXPECT_LE(n.load(), 1) << where;
    }
  }
}

TEST(WorkPool, APushedItemIsRunOnceAndAFailureStopsThePushes) {
  for (std::size_t threads : {1, 3}) {
    std::atomic<int> sum{0};
    WorkPool<int> pool(threads, [&](int& item, std::size_t worker) {
      EXPECT_LT(worker, threads);
      sum += item;
      if (item == 500) throw std::runtime_error("500");
    });
    int pushed = 0;
    for (int i = 1; i <= 1000 && pool.push(i); ++i) pushed = i;
    const std::optional<PoolFailure> failure = pool.finish();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->item, 499u);  // items are numbered from 0 as they are handed over
    EXPECT_LT(pushed, 1000) << threads << " threads: pushes go on after the failure";
    EXPECT_GE(sum.load(), 500 * 501 / 2) << "every item before the failed one ran";
  }
}

}  // namespace
}  // namespace quibbet::pool
