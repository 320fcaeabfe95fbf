// An ordered list of pointer entries: ascending by text address, then pointer address;
// entries equal in both stay in insertion order. Insert is O(log n), front removal O(1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

#include "dump/pointer_entry.h"

class PointerList {
 public:
  // Places a copy behind every entry with the same pair of keys. Callers that must also
  // settle embedded pointers use insertAndSettle (dump/embedded.h).
  void insertByText(const PointerEntry& entry);
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }
  // The front entry; only valid when not empty.
  const PointerEntry& front() const { return entries_.begin()->second; }
  void popFront() { entries_.erase(entries_.begin()); }
  void clear() { entries_.clear(); }

 private:
  // std::multimap inserts at the upper end of an equal range, which is exactly the
  // tie order the listing relies on.
  std::multimap<std::pair<int32_t, int32_t>, PointerEntry> entries_;
};
