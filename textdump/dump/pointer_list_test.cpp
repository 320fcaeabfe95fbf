#include "dump/pointer_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "io/work_pool.h"

namespace {

struct Keys {
  int32_t text;
  int32_t pointer;
  int32_t serial;  // tells apart entries equal in both keys
};

std::vector<Keys> drain(PointerList& list) {
  std::vector<Keys> order;
  while (!list.empty()) {
    const PointerEntry& e = list.front();
    order.push_back({e.textAddress, e.pointerAddress, e.serial});
    list.popFront();
  }
  return order;
}

bool operator==(const Keys& a, const Keys& b) {
  return a.text == b.text && a.pointer == b.pointer && a.serial == b.serial;
}

TEST(PointerList, KeepsTextThenPointerOrderAndInsertionOrderOnTies) {
  struct Case {
    const char* name;
    std::vector<Keys> inserted;
    std::vector<Keys> expected;
  } cases[] = {
      {"text first, then pointer",
       {{0x100, 0x80, 0}, {0x100, 0x50, 1}, {0xFF, 0x900, 2}},
       {{0xFF, 0x900, 2}, {0x100, 0x50, 1}, {0x100, 0x80, 0}}},
      {"equal keys stay in insertion order",
       {{0x10, 0x4, 0}, {0x10, 0x4, 1}, {0x10, 0x2, 2}, {0x10, 0x4, 3}},
       {{0x10, 0x2, 2}, {0x10, 0x4, 0}, {0x10, 0x4, 1}, {0x10, 0x4, 3}}},
      {"no pointer comes before real pointers",
       {{0x10, 0x4, 0}, {0x10, -1, 1}},
       {{0x10, -1, 1}, {0x10, 0x4, 0}}},
      {"negative text addresses sort before 0",
       {{0, 0, 0}, {INT32_MIN, 0, 1}, {-1, 0, 2}},
       {{INT32_MIN, 0, 1}, {-1, 0, 2}, {0, 0, 0}}},
      {"sentinel goes behind equal or lower pointers",
       {{kSentinelAddress, 5, 0},
        {0x7FFFFFFE, 9, 1},
        {kSentinelAddress, -1, 2},
        {kSentinelAddress, 7, 3},
        {kSentinelAddress, -1, 4}},
       {{0x7FFFFFFE, 9, 1},
        {kSentinelAddress, -1, 2},
        {kSentinelAddress, -1, 4},
        {kSentinelAddress, 5, 0},
        {kSentinelAddress, 7, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerList list;
    for (const Keys& k : c.inserted) {
      PointerEntry e;
      e.textAddress = k.text;
      e.pointerAddress = k.pointer;
      e.serial = k.serial;
      list.insertByText(e);
    }
    EXPECT_EQ(list.size(), c.inserted.size()) << c.name;
    EXPECT_TRUE(drain(list) == c.expected) << c.name;
  }
}

// The order of the simple linear insert: before the first entry with a greater text
// address, or an equal one and a greater pointer address.
void referenceInsert(std::vector<Keys>& list, const Keys& k) {
  auto at = list.begin();
  while (at != list.end() &&
         !(k.text < at->text || (k.text == at->text && k.pointer < at->pointer))) {
    ++at;
  }
  list.insert(at, k);
}

TEST(PointerList, InterleavedInsertsAndReadsMatchTheLinearInsert) {
  std::mt19937 random(3);
  PointerList list;
  std::vector<Keys> reference;
  int32_t serial = 0;
  // Bursts of inserts, then of reads, with a look at the front after every insert as
  // insertAndResolve makes, and few distinct keys so that ties are common.
  for (int round = 0; round < 200; ++round) {
    int inserts = static_cast<int>(random() % (round % 3 == 0 ? 300 : 5));
    for (int i = 0; i < inserts; ++i) {
      Keys k{static_cast<int32_t>(random() % 16) - 4, static_cast<int32_t>(random() % 3), serial++};
      PointerEntry e;
      e.textAddress = k.text;
      e.pointerAddress = k.pointer;
      e.serial = k.serial;
      list.insertByText(e);
      referenceInsert(reference, k);
      ASSERT_EQ(list.front().serial, reference.front().serial);
    }
    int reads = static_cast<int>(random() % 40);
    for (int i = 0; i < reads && !reference.empty(); ++i) {
      ASSERT_EQ(list.size(), reference.size());
      ASSERT_EQ(list.front().serial, reference.front().serial) << round;
      list.popFront();
      reference.erase(reference.begin());
    }
  }
  EXPECT_TRUE(drain(list) == reference);
}

// Lists long enough for the radix sort and for the compaction that lays the entries out
// anew, with addresses over the whole signed range and many ties: every field and label
// must come out with its entry, in the order of the linear insert.
TEST(PointerList, LongListsKeepOrderAndFieldsThroughSortsAndCompactions) {
  std::mt19937 random(11);
  const int32_t addresses[] = {INT32_MIN, -70000, -1, 0, 1, 0x12345, 0x7FFFFFFE, kSentinelAddress};
  auto pick = [&]() -> int32_t {
    return random() % 4 == 0 ? static_cast<int32_t>(random()) : addresses[random() % 8];
  };
  PointerList list;
  std::vector<Keys> reference;
  int32_t serial = 0;
  auto insert = [&] {
    Keys k{pick(), pick(), serial++};
    PointerEntry e;
    e.textAddress = k.text;
    e.pointerAddress = k.pointer;
    e.serial = k.serial;
    e.tableBase = k.serial / 1000;  // runs of entries that share it
    e.offsetScale = k.serial * 3;
    e.setLabel(k.serial % 5 == 0 ? "" : "L" + std::to_string(k.serial));
    list.insertByText(e);
    referenceInsert(reference, k);
  };
  auto checkFront = [&] {
    const PointerEntry& e = list.front();
    ASSERT_EQ(e.serial, reference.front().serial);
    ASSERT_EQ(e.textAddress, reference.front().text);
    ASSERT_EQ(e.pointerAddress, reference.front().pointer);
    ASSERT_EQ(e.tableBase, e.serial / 1000);
    ASSERT_EQ(e.offsetScale, e.serial * 3);
    ASSERT_EQ(e.labelText(), e.serial % 5 == 0 ? "" : "L" + std::to_string(e.serial));
  };
  auto pop = [&](int count) {
    for (int i = 0; i < count && !reference.empty(); ++i) {
      ASSERT_NO_FATAL_FAILURE(checkFront());
      list.popFront();
      reference.erase(reference.begin());
    }
  };
  for (int i = 0; i < 9000; ++i) insert();  // one sort, then a compaction
  pop(6000);
  for (int i = 0; i < 3000; ++i) {  // trickling in, each followed by a look
    insert();
    ASSERT_NO_FATAL_FAILURE(checkFront());
  }
  pop(2000);
  for (int i = 0; i < 12000; ++i) insert();  // outnumbers the rest: sorted and merged in
  ASSERT_EQ(list.size(), reference.size());
  pop(static_cast<int>(reference.size()));
  EXPECT_TRUE(list.empty());
}

// A list that sorts and lays out its entries over a pool of threads must hold what a list
// on one thread holds, entry for entry and field for field: through a first long sort,
// a merge of many arrivals into a run half read, a rebuild of a store mostly read, and
// entries that trickle in; whether it is laid out in sorted order or left as it arrived
// for readers on many threads.
TEST(PointerList, ListOverAPoolHoldsWhatAListOnOneThreadHolds) {
  WorkPool pool(3);
  struct Case {
    const char* name;
    Tuning sizes;
    int32_t texts;  // how many distinct text addresses
  } cases[] = {
      {"small buckets, many ties", {.sortSpreadFrom = 2, .bucketKeys = 3}, 40},
      {"buckets of one key", {.sortSpreadFrom = 2, .bucketKeys = 1}, 100000},
      {"buckets long enough for the radix sort", {.sortSpreadFrom = 64, .bucketKeys = 2000}, 5000},
      {"one bucket", {.sortSpreadFrom = 2, .bucketKeys = 1u << 20}, 300},
  };
  for (const Case& c : cases)
    for (bool inParallel : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (inParallel ? ", read in parallel" : ""));
      std::mt19937 random(7);
      PointerList spread;
      spread.usePool(&pool, c.sizes);
      spread.readInParallel(inParallel);
      PointerList alone;
      int32_t serial = 0;
      auto insert = [&](int count) {
        for (int i = 0; i < count; ++i) {
          PointerEntry e;
          e.serial = serial++;
          e.textAddress = static_cast<int32_t>(random() % static_cast<uint32_t>(c.texts)) - 9;
          e.pointerAddress = random() % 3 == 0 ? kNone : static_cast<int32_t>(random() % 64);
          // Few distinct fields, so that neighbours share them, also across the pieces.
          e.tableBase = e.serial % 3 == 0 ? 1 : 0;
          e.pointerStride = e.serial / 9000;
          e.setLabel(e.serial % 7 == 0 ? "" : "label" + std::to_string(e.serial));
          spread.insertByText(e);
          alone.insertByText(e);
        }
      };
      auto read = [&](size_t count) {
        for (size_t i = 0; i < count && !alone.empty(); ++i) {
          ASSERT_EQ(spread.size(), alone.size());
          const PointerEntry& a = alone.front();
          const PointerEntry& b = spread.front();
          ASSERT_EQ(b.serial, a.serial) << i;
          ASSERT_EQ(b.textAddress, a.textAddress);
          ASSERT_EQ(b.pointerAddress, a.pointerAddress);
          ASSERT_EQ(b.tableBase, a.tableBase);
          ASSERT_EQ(b.pointerStride, a.pointerStride);
          ASSERT_EQ(b.labelText(), a.labelText());
          alone.popFront();
          spread.popFront();
        }
      };
      insert(9000);
      ASSERT_NO_FATAL_FAILURE(read(5000));
      insert(12000);
      ASSERT_NO_FATAL_FAILURE(read(14000));
      insert(2000);  // sorted in with the few left of a store mostly read
      ASSERT_NO_FATAL_FAILURE(read(1000));
      for (int i = 0; i < 200; ++i) {
        insert(1);
        ASSERT_NO_FATAL_FAILURE(read(1));
      }
      ASSERT_NO_FATAL_FAILURE(read(alone.size()));
      EXPECT_TRUE(spread.empty());
    }
}

TEST(PointerList, HoldsCopiesWithAllFields) {
  PointerEntry e;
  e.serial = 7;
  e.offsetScale = 11;
  e.pointerStride = 12;
  e.setLabel(std::string(50, 'x'));
  PointerList list;
  list.insertByText(e);
  e.serial = 8;
  EXPECT_EQ(list.front().serial, 7);
  EXPECT_EQ(list.front().offsetScale, 11);
  EXPECT_EQ(list.front().pointerStride, 12);
  EXPECT_EQ(list.front().labelText(), std::string(39, 'x'));
  list.clear();
  EXPECT_TRUE(list.empty());
}

}  // namespace
