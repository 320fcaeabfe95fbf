#include "io/fault_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

// The pages are made present without a byte changing, while the memory is being written
// meanwhile; stop() and the end then leave the thread off it, whatever was left to do.
TEST(FaultAhead, LeavesMemoryAsItsWritersMadeIt) {
  constexpr size_t kPage = 4096;
  std::vector<char> memory(size_t{8} << 20, 'a');
  FaultAhead faults;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::span<char>> ranges{std::span<char>(memory).subspan(3),
                                        std::span<char>(memory).first(100)};
    faults.ask(ranges);
    for (size_t at = 0; at < memory.size(); at += kPage / 2) memory[at] = 'b';
    faults.stop();
  }
  faults.ask(std::vector<std::span<char>>{std::span<char>(memory)});
  for (size_t at = 0; at < memory.size(); ++at) {
    ASSERT_EQ(memory[at], at % (kPage / 2) == 0 ? 'b' : 'a') << at;
  }
}

// What is given back before the thread runs goes at once; after, by the end at the latest,
// past a stop() and the faulting still asked for.
TEST(FaultAhead, EveryReleaseRuns) {
  std::vector<char> memory(size_t{4} << 20, 'a');
  bool first = false;
  std::atomic<int> later{0};
  {
    FaultAhead faults;
    faults.giveBack([&] { first = true; });
    EXPECT_TRUE(first);
    faults.ask(std::vector<std::span<char>>{std::span<char>(memory)});
    faults.giveBack([&] { ++later; });
    faults.stop();
    faults.ask(std::vector<std::span<char>>{std::span<char>(memory)});
    faults.giveBack([&] { ++later; });
  }
  EXPECT_EQ(later.load(), 2);
}
