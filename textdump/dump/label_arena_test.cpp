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
    int count = arena == 0 ? 10 : arena == 1 ? 7000 : 0;
    for (int i = 0; i < count; ++i) {
      std::string label(arena == 0 ? static_cast<size_t>(i) : kLabelChars - i % 8,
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

// Labels go on from block to block, added whole or into a reservation, and clear() starts
// anew.
TEST(LabelArena, LabelsGoOnFromBlockToBlock) {
  LabelArena arena;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> labels;
    std::vector<uint32_t> where;
    for (int i = 0; i < 12000; ++i) {
      labels.emplace_back(static_cast<size_t>(i % 7 == 0 ? 0 : kLabelChars - i % 20),
                          static_cast<char>('a' + i % 26));
      where.push_back(i % 2 == 0 ? arena.add(labels.back())
                                 : arena.reserve(labels.back().size() + 1).put(labels.back()));
    }
    for (size_t i = 0; i < labels.size(); ++i) ASSERT_EQ(arena.at(where[i]), labels[i]) << i;
    arena.clear();
  }
}

}  // namespace
