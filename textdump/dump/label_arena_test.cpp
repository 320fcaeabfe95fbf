#include "dump/label_arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

namespace {

// Arenas filled apart and joined must find every label, and labels added after the join
// must follow those of the arena joined last, whether it ends inside a block or not.
TEST(LabelArena, JoinedArenasKeepEveryLabel) {
  std::vector<std::string> labels;
  std::vector<uint32_t> where;
  LabelArena joined;
  // Three arenas: short labels, long ones over several blocks, and none at all.
  for (int arena = 0; arena < 3; ++arena) {
    LabelArena own;
    std::vector<uint32_t> ownWhere;
    int count = arena == 0 ? 10 : arena == 1 ? 700 : 0;
    for (int i = 0; i < count; ++i) {
      std::string label(arena == 0 ? static_cast<size_t>(i) : 200 + i % 56,
                        static_cast<char>('a' + i % 26));
      labels.push_back(label);
      ownWhere.push_back(own.add(label));
    }
    uint32_t shift = joined.join(std::move(own));
    for (uint32_t w : ownWhere) where.push_back(w + shift);
  }
  labels.push_back("after the join");
  where.push_back(joined.add(labels.back()));
  for (size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(joined.at(where[i]), labels[i]) << i;
}

// The room ahead is touched, even written, by other threads while labels are stored: it
// must begin where the next label goes and cover no label stored. Labels go on past the
// set-aside memory into blocks of their own, and clear() cuts from it anew.
TEST(LabelArena, RoomAheadLiesPastEveryStoredLabel) {
  LabelArena arena;
  arena.setAside(size_t{3} << 16);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> labels;
    std::vector<uint32_t> where;
    bool ranOut = false;
    int aheadFound = 0;
    int startsAhead = 0;
    for (int i = 0; i < 3000; ++i) {
      std::span<char> ahead = arena.roomAhead(1000);
      // Scribbled over, as faulting it in by writes does.
      std::fill(ahead.begin(), ahead.end(), '\xEE');
      ranOut = ranOut || ahead.empty();
      labels.emplace_back(static_cast<size_t>(i % 7 == 0 ? 0 : 100 + i % 150),
                          static_cast<char>('a' + i % 26));
      where.push_back(i % 2 == 0 ? arena.add(labels.back())
                                 : arena.reserve(labels.back().size() + 1).put(labels.back()));
      // At its start, but where the label no longer fits in the block.
      aheadFound += !ahead.empty();
      startsAhead += arena.at(where.back()).data() - 1 == ahead.data();
    }
    EXPECT_GT(startsAhead, aheadFound * 9 / 10);
    EXPECT_TRUE(ranOut);  // the last labels lie past the set-aside memory
    for (size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(arena.at(where[i]), labels[i]) << i;
    arena.clear();
    EXPECT_FALSE(arena.roomAhead(1).empty());
  }
}

}  // namespace
