// An ordered list of pointer entries: ascending by text address, then pointer address;
// entries equal in both stay in insertion order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dump/pointer_entry.h"

// Entries are sorted lazily: inserts are appended, and the first look at the front sorts
// what has come in since the last look. A million pointer lines followed by a pass thus
// cost one sort. Entries that trickle in while a long sorted run is being read (a rewind
// file after a dump, each insert followed by a look at the front) go to a small heap
// instead, so that no insert pays for re-sorting the run. Every operation is O(log n)
// amortized; none is quadratic.
class PointerList {
 public:
  // Places a copy behind every entry with the same pair of keys. Callers that must also
  // settle embedded pointers use insertAndSettle (dump/embedded.h).
  void insertByText(const PointerEntry& entry) { incoming_.push_back({entry, nextOrder_++}); }
  bool empty() const { return size() == 0; }
  size_t size() const { return sorted_.size() - head_ + late_.size() + incoming_.size(); }
  // The front entry; only valid when not empty.
  const PointerEntry& front() const;
  // Removes the front entry; only valid when not empty.
  void popFront();
  void clear();

 private:
  struct Item {
    PointerEntry entry;
    uint64_t order;  // insertion order, the last sort key
  };
  // Function objects rather than function pointers, so that the sort inlines them.
  struct Before {
    bool operator()(const Item& a, const Item& b) const;
  };
  struct After {
    bool operator()(const Item& a, const Item& b) const { return Before{}(b, a); }
  };
  void settle() const;
  void rebuild() const;
  bool frontIsLate() const;

  // A sorted run read from head_ on, a min-heap of late arrivals, and the unsorted
  // arrivals since the last look. Looking sorts them in, hence mutable.
  mutable std::vector<Item> sorted_;
  mutable size_t head_ = 0;
  mutable std::vector<Item> late_;
  mutable std::vector<Item> incoming_;
  uint64_t nextOrder_ = 0;
};
