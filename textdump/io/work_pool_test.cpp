#include "io/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

TEST(WorkPool, EveryCallOfEveryJobRunsOnce) {
  for (size_t threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    // The last count is handed out as two jobs.
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{1000}, WorkPool::kMostCalls + 2}) {
      std::vector<std::atomic<int>> runs(count);
      pool.run(count, [&](size_t i) { ++runs[i]; });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "call " << i;
    }
  }
}

TEST(WorkPool, AThrowingCallIsThrownToTheCallerAndThePoolGoesOn) {
  WorkPool pool(4);
  EXPECT_THROW(pool.run(100,
                        [](size_t i) {
                          if (i == 42) throw std::runtime_error("call 42");
                        }),
               std::runtime_error);
  std::atomic<size_t> sum{0};
  pool.run(10, [&](size_t i) { sum += i; });
  EXPECT_EQ(sum.load(), 45u);
}
