#include "dump/written_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "dump/pointer_entry.h"

namespace {

TEST(WrittenMarks, MarksOnlyAddressesItCoversAndClears) {
  WrittenMarks marks;
  for (int32_t address : {0, 0x123456, 0xFFFFFF}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(marks.test(address));
    marks.mark(address);
    EXPECT_TRUE(marks.test(address));
  }
  for (int32_t address : {-1, 0x1000000, INT32_MIN, kSentinelAddress}) {
    SCOPED_TRACE(address);
    marks.mark(address);
    EXPECT_FALSE(marks.test(address));
  }
  marks.clear();
  EXPECT_FALSE(marks.test(0));
  EXPECT_FALSE(marks.test(0x123456));
  EXPECT_FALSE(marks.test(0xFFFFFF));
}

// Marking many at once leaves the marks that marking them one by one leaves, whatever
// their order, and on a page already marked.
TEST(WrittenMarks, MarkingManyAtOnceMarksEachOfThem) {
  const std::vector<int32_t> addresses = {0x8000, 5,         -1, 0x7FFF, 0xFFFFFF,
                                          0x8000, 0x1000000, 64, 63};
  const std::vector<int32_t> probes = {0,  4,  5,      6,      7,      62,       63,
                                       64, 65, 0x7FFF, 0x8000, 0x8001, 0xFFFFFE, 0xFFFFFF};
  WrittenMarks one, many;
  one.mark(7);
  many.mark(7);
  for (int32_t address : addresses) one.mark(address);
  many.markEach(addresses);
  for (int32_t probe : probes) EXPECT_EQ(one.test(probe), many.test(probe)) << probe;
}

// Threads that mark at once, each every fourth address of the same words, over pages
// none of them marked before: no thread's write undoes another's.
TEST(WrittenMarks, ThreadsMarkingAtOnceLoseNoMark) {
  constexpr int kThreads = 4;
  constexpr int32_t kFirst = 0x10000 - 3;
  constexpr int32_t kCount = 3 * 0x8000 + 7;
  WrittenMarks marks;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    marks.make();
    std::vector<std::vector<int32_t>> shares(kThreads);
    for (int32_t i = 0; i < kCount; ++i)
      shares[static_cast<size_t>(i % kThreads)].push_back(kFirst + i);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(shares.size());
    for (const std::vector<int32_t>& share : shares) {
      threads.emplace_back([&marks, &share, &start] {
        start.arrive_and_wait();
        marks.markEach(share);
      });
    }
    for (std::thread& thread : threads) thread.join();
    int32_t unmarked = 0;
    for (int32_t i = 0; i < kCount; ++i) unmarked += marks.test(kFirst + i) ? 0 : 1;
    EXPECT_EQ(unmarked, 0);
    EXPECT_FALSE(marks.test(kFirst - 1));
    EXPECT_FALSE(marks.test(kFirst + kCount));
    marks.clear();
    EXPECT_FALSE(marks.test(kFirst));
  }
}

}  // namespace
