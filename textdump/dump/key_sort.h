// The sort keys of a pointer list and their sort: by text address, then pointer address,
// then arrival. Both addresses are signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/tuning.h"
#include "io/large_memory.h"

class WorkPool;

struct ListKey {
  int32_t text;
  int32_t pointer;
  uint32_t arrival;  // also where the rest of the entry is kept
};

using KeyArray = std::vector<ListKey, LargeAllocator<ListKey>>;

inline bool keyBefore(const ListKey& a, const ListKey& b) {
  if (a.text != b.text) return a.text < b.text;
  if (a.pointer != b.pointer) return a.pointer < b.pointer;
  return a.arrival < b.arrival;
}

// Sorts keys that stand in the order of their arrival. A radix sort: its cost grows
// with the count alone, whatever the order, and digits that all keys share cost nothing.
void sortArrivals(KeyArray& keys, const Tuning& tuning);
// The same order, from tuning.sortSpreadFrom keys on spread over the pool's threads: they are
// dealt into buckets of neighbouring keys, and each bucket is sorted on its own.
void sortArrivals(KeyArray& keys, WorkPool* pool, const Tuning& tuning);

// Sorts n keys that stand in arrival order, with room for n more in spare. Returns where
// the sorted keys are: keys or spare.
ListKey* sortRun(ListKey* keys, ListKey* spare, size_t n, const Tuning& tuning);
