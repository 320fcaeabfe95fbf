#include "io/fault_ahead.h"

#include <gtest/gtest.h>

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
