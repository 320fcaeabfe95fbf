/*
 * Holds each way of sorting to one expected order. A case's pairs become keys in arrival order,
 * std::stable_sort gives the expected result, and sortArrivals then runs on a fresh copy for each
 * mix of tuning and pool. The case data aims at ties, signs, slice seams and uneven spreads.
 */
#include "dump/key_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "dump/pointer_entry.h"
#include "io/work_pool.h"

namespace {

// Numbers each key by its place, as the sorts need: the radix passes keep ties in the order they
// find them, without looking at arrival.
KeyArray arrivalsOf(const std::vector<std::pair<int32_t, int32_t>>& pairs) {
  KeyArray keys;
  for (const auto& [text, pointer] : pairs) {
    keys.push_back({text, pointer, static_cast<uint32_t>(keys.size())});
  }
  return keys;
}

// The seed is fixed, so each run gets the same pairs. Small ranges force ties: texts = 50 gives
// -16 to 33, pointers = 4 gives -1 to 2.
std::vector<std::pair<int32_t, int32_t>> randomPairs(size_t n, uint32_t seed, uint32_t texts,
                                                     uint32_t pointers) {
  std::mt19937 random(seed);
  std::vector<std::pair<int32_t, int32_t>> pairs(n);
  for (auto& [text, pointer] : pairs) {
    // Unsigned arithmetic wraps: a wide range reaches the negative addresses too.
    text = static_cast<int32_t>(static_cast<uint32_t>(random() % texts) - texts / 3);
    pointer = static_cast<int32_t>(static_cast<uint32_t>(random() % pointers) - 1);
  }
  return pairs;
}

template <typename PairOf>
std::vector<std::pair<int32_t, int32_t>> pairsOf(int n, PairOf pairOf) {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) pairs.push_back(pairOf(i));
  return pairs;
}

// Every way of sorting must give the order of a stable sort on both addresses, which is
// the order on the full key.
TEST(KeySort, SpreadAndSingleThreadSortsGiveTheStableOrder) {
  const int32_t ends[] = {INT32_MIN, -1, 0, 1, 0x3FFFFF, kSentinelAddress};
  // The two indexes run through all 36 pairs of the six ends, and 600 keys repeat each pair 16 or
  // 17 times, so ties occur at the extremes too.
  auto extremes = pairsOf(600, [&](int i) { return std::pair{ends[i % 6], ends[(i / 6) % 6]}; });
  // With pointers ascending, radixSort sorts by text alone. 7919 shares no factor with 1000, so
  // each text comes three times, and the order of its pointers shows whether that shortcut holds.
  auto ascendingPointers = pairsOf(3000, [](int i) {
    return std::pair{(i * 7919) % 1000, 0x400000 + i};
  });
  auto descending = pairsOf(2000, [](int i) { return std::pair{2000 - i, i % 3}; });
  // Each slice of the threads sorted, the seam between two of them not.
  auto twoRuns = pairsOf(2400, [](int i) { return std::pair{i % 1200, 0}; });
  std::vector<std::pair<int32_t, int32_t>> oneOutlier = randomPairs(2000, 5, 50, 4);
  oneOutlier.push_back({kSentinelAddress, kNone});
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> pairs;
  } cases[] = {
      {"two keys, more threads than keys", {{5, 1}, {-5, 1}}},
      {"all keys equal", std::vector<std::pair<int32_t, int32_t>>(1000, {7, 3})},
      {"equal texts, pointers in every order", randomPairs(1500, 1, 1, 40)},
      {"few distinct keys, many in arrival order", randomPairs(3000, 2, 5, 3)},
      {"addresses at both ends of the signed range", extremes},
      {"ascending pointers among random texts", ascendingPointers},
      {"descending texts", descending},
      {"two sorted runs", twoRuns},
      {"a sentinel far above the rest", oneOutlier},
      {"wide random addresses", randomPairs(5000, 3, 0xFFFFFFFFu, 0xFFFFFFFFu)},
      {"sorted already", {{-3, 1}, {1, 1}, {1, 2}, {2, 0}, {3, -1}}},
  };
  WorkPool pool(3);
  WorkPool onePool(1);
  // Buckets of one key up to buckets that take the radix sort, and one bucket alone; a
  // key's bucket looked up in one stretch per bucket and searched at every key.
  Tuning sizes[] = {
      {.sortSpreadFrom = 2, .bucketKeys = 1},
      {.sortSpreadFrom = 2, .bucketKeys = 3},
      {.sortSpreadFrom = 2, .bucketKeys = 3, .stretchesPerBucket = 1, .scannedBounds = 0},
      {.sortSpreadFrom = 64, .bucketKeys = 700},
      {.sortSpreadFrom = 2, .bucketKeys = 1u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyArray expected = arrivalsOf(c.pairs);
    // Leaves arrival out and lets stability settle ties, so the expected order does not rest on
    // keyBefore.
    std::stable_sort(expected.begin(), expected.end(), [](const ListKey& a, const ListKey& b) {
      return a.text != b.text ? a.text < b.text : a.pointer < b.pointer;
    });
    // Arrival is compared too, since two swapped keys with equal addresses would otherwise go
    // unnoticed.
    auto same = [&](const KeyArray& keys) {
      return std::equal(keys.begin(), keys.end(), expected.begin(), expected.end(),
                        [](const ListKey& a, const ListKey& b) {
                          return a.text == b.text && a.pointer == b.pointer &&
                                 a.arrival == b.arrival;
                        });
    };
    KeyArray alone = arrivalsOf(c.pairs);
    sortArrivals(alone, kDefaultTuning);
    EXPECT_TRUE(same(alone)) << "on one thread";
    for (const Tuning& size : sizes) {
      SCOPED_TRACE(size.bucketKeys);
      // One thread or no pool falls back to the single-thread overload. The cast gives the braced
      // list one element type, which the loop needs to compile.
      for (WorkPool* p : {&pool, &onePool, static_cast<WorkPool*>(nullptr)}) {
        // A new copy each time, because keys left sorted by the last run would take the early
        // return.
        KeyArray spread = arrivalsOf(c.pairs);
        sortArrivals(spread, p, size);
        EXPECT_TRUE(same(spread)) << (p == nullptr ? 0 : p->threads()) << " threads";
      }
    }
  }
}

}  // namespace
