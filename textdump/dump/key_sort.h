// The sort keys of a pointer list and their sort: by text address, then pointer address,
// then arrival. Both addresses are signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// When a long list spreads its work over a pool of threads. The defaults suit a million
// keys; tests make them small, so that a handful of keys takes the spread path.
struct SpreadSizes {
  size_t from = size_t{1} << 16;        // fewer keys are sorted on the caller's thread
  size_t bucketKeys = size_t{1} << 13;  // about how many keys each bucket of a spread sort holds
};

// Sorts keys that stand in the order of their arrival. A radix sort: its cost grows
// with the count alone, whatever the order, and digits that all keys share cost nothing.
void sortArrivals(KeyArray& keys);
// The same order, with many keys spread over the pool's threads: they are dealt into
// buckets of neighbouring keys, and each bucket is sorted on its own.
void sortArrivals(KeyArray& keys, WorkPool* pool, const SpreadSizes& sizes);

// Sorts n keys that stand in arrival order, with room for n more in spare. Returns where
// the sorted keys are: keys or spare.
ListKey* sortRun(ListKey* keys, ListKey* spare, size_t n);
