#include "io/large_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "io/work_pool.h"

// Memory for threads is the whole size asked for, fresh or kept from before, small or
// large, and filled by several threads at once.
TEST(LargeMemory, MemoryForThreadsHoldsTheWholeSize) {
  for (size_t bytes : {size_t{1}, size_t{100000}, (size_t{5} << 20) + 3}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 2; ++round) {  // the second takes what the first kept
      auto* memory = static_cast<unsigned char*>(allocateLargeForThreads(bytes));
      std::vector<std::thread> threads;
      for (size_t t = 0; t < 3; ++t) {
        threads.emplace_back([=] {
          std::memset(memory + t * bytes / 3, 0xA5, (t + 1) * bytes / 3 - t * bytes / 3);
        });
      }
      for (std::thread& thread : threads) thread.join();
      EXPECT_EQ(memory[0], 0xA5);
      EXPECT_EQ(memory[bytes - 1], 0xA5);
      keepLarge(memory, bytes);
    }
  }
}

// Memory kept and then given back on a pool's threads: nothing is kept any more, so the
// next array of its size comes fresh, and holds its whole size.
TEST(LargeMemory, KeptMemoryGivenBackOverAPoolLeavesRoomForTheNext) {
  WorkPool pool(3);
  const size_t bytes = (size_t{6} << 20) + 5;
  auto* memory = static_cast<unsigned char*>(allocateLargeForThreads(bytes));
  std::memset(memory, 0xA5, bytes);
  keepLarge(memory, bytes);
  releaseKeptLarge(&pool);
  auto* next = static_cast<unsigned char*>(allocateLargeForThreads(bytes));
  pool.run(3, [&](size_t t) {
    std::memset(next + t * bytes / 3, 0x5A, (t + 1) * bytes / 3 - t * bytes / 3);
  });
  EXPECT_EQ(next[0], 0x5A);
  EXPECT_EQ(next[bytes - 1], 0x5A);
  freeLarge(next, bytes);
}
