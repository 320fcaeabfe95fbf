#include "io/large_memory.h"

#include <gtest/gtest.h>

#include <cstring>

#include "io/work_pool.h"

// Memory faulted in over a pool is the whole size asked for, fresh or kept from before,
// and whether large or small.
TEST(LargeMemory, MemoryFaultedOverAPoolHoldsTheWholeSize) {
  for (size_t threads : {1, 3}) {
    WorkPool pool(threads);
    for (size_t bytes : {size_t{1}, size_t{100000}, (size_t{5} << 20) + 3}) {
      SCOPED_TRACE(bytes);
      for (int round = 0; round < 2; ++round) {  // the second takes what the first kept
        auto* memory = static_cast<unsigned char*>(allocateLargeOverPool(bytes, pool));
        std::memset(memory, 0xA5, bytes);
        EXPECT_EQ(memory[bytes - 1], 0xA5);
        keepLarge(memory, bytes);
      }
    }
  }
}
