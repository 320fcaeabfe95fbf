// An ordered list of pointer entries: ascending by text address, then pointer address;
// entries equal in both stay in insertion order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "dump/key_sort.h"
#include "dump/label_arena.h"
#include "dump/pointer_entry.h"

// What fillSlot is given for one entry. The label holds no NUL (a script line ends at
// its first); it is truncated to kLabelChars.
struct PointerArrival {
  int32_t text;
  int32_t pointer;
  std::string_view label;
};

class WorkPool;

// Sorted lazily: inserts are appended and the next look at the front sorts them in (one
// sort for 1M lines), or, a few among many, puts them in a heap. O(log n) amortized.
class PointerList {
 public:
  // Adds a copy behind every entry with the same keys (a run of one); insertAndResolve
  // (dump/embedded.h) also resolves embedded pointers.
  void insertByText(const PointerEntry& entry);
  bool empty() const { return size() == 0; }
  size_t size() const { return sorted_.size() - head_ + late_.size() + incoming_.size(); }
  // The front entry; only valid when not empty, and until the list next changes.
  const PointerEntry& front() const;
  // Removes the front entry; only valid when not empty.
  void popFront();
  void clear();
  // Reserves space for entries entries and about labelBytes bytes of their labels.
  void reserve(size_t entries);
  // A run of count entries like shape, serials from firstSerial: openRun hands out the slots,
  // fillSlot writes each once, on any thread, and nothing else uses the list until then.
  struct OpenRun {
    size_t first;     // the first slot's arrival
    size_t firstKey;  // where in the incoming keys it goes
    uint32_t table;
    uint32_t firstSerial;
  };
  OpenRun openRun(const PointerEntry& shape, int32_t firstSerial, size_t count);
  // Label space for one thread's part of a run, asked for in order.
  LabelArena::Reservation reserveLabels(size_t bytes) { return labels_.reserve(bytes); }
  // The bytes a label takes (as fillSlot cuts it).
  static size_t labelBytes(std::string_view label) {
    return std::min(label.size(), kLabelChars) + 1;
  }
  // Writes slot i of run, its label into labels.
  void fillSlot(const OpenRun& run, size_t i, const PointerArrival& entry,
                LabelArena::Reservation& labels) {
    size_t arrival = run.first + i;
    std::string_view label = entry.label.substr(0, kLabelChars);
    records_[arrival] = {static_cast<int32_t>(run.firstSerial + static_cast<uint32_t>(i)),
                         run.table, labels.put(label)};
    incoming_[run.firstKey + i] = {entry.text, entry.pointer, static_cast<uint32_t>(arrival)};
  }

  // Sorts in what arrived and counts the sorted run from the front, 0 when entries wait in
  // the heap; until the list changes, the run's entries may be read on any thread.
  size_t runLength() const;
  int32_t runTextAddress(size_t i) const { return sorted_[head_ + i].text; }
  int32_t runPointerAddress(size_t i) const { return sorted_[head_ + i].pointer; }
  int32_t runSerial(size_t i) const { return records_[sorted_[head_ + i].arrival].serial; }
  // Fills entries with run entries i, i + 1, ..., their reads prefetched together.
  void fillEach(size_t i, std::span<PointerEntry> entries) const;
  // Removes the first count entries (at most runLength()).
  void dropFront(size_t count);

  // The threads that sort and lay out many entries at once (nullptr: the caller's thread
  // alone), and the tuning that says from how many on; tuning must outlive the list.
  void usePool(WorkPool* pool, const Tuning& tuning = kDefaultTuning);
  // true: the next sort over the pool skips the layout in sorted order, for a pass read on
  // many threads, which need no layout to keep ahead of the writer.
  void readInParallel(bool many) { readInParallel_ = many; }

 private:
  // The table values that a run of entries shares, kept once.
  struct TableFields {
    int32_t tableBase, offsetScale, pointerStride;
    bool operator==(const TableFields&) const = default;
  };
  // What an entry holds besides its keys.
  struct Record {
    // Left unset: an array of records made at once is filled whole on many threads, which
    // is no time to clear it first on one.
    Record() {}  // NOLINT(*-member-init)
    Record(int32_t serial, uint32_t table, uint32_t label)
        : serial(serial), table(table), label(label) {}

    int32_t serial;
    uint32_t table;  // index into tables_
    uint32_t label;  // where in labels_
  };
  using Records = std::vector<Record, LargeAllocator<Record>>;
  // The index of table fields equal to the entry's, the last ones when they are equal.
  uint32_t tableOf(const PointerEntry& entry);
  // Function objects rather than function pointers, so that the heap inlines them.
  struct After {
    bool operator()(const ListKey& a, const ListKey& b) const { return keyBefore(b, a); }
  };
  void takeIn() const;
  bool extendsRun() const;
  void rebuild() const;
  void compact() const;
  std::vector<uint32_t> compactRecords(size_t slices) const;
  void compactLabels(size_t slices, const std::vector<uint32_t>& tableShift) const;
  bool spreads(size_t entries) const;
  // Calls work(slice) for every slice below slices, over the pool when there are several.
  void forEachSlice(size_t slices, const std::function<void(size_t)>& work) const;
  const ListKey& frontKey() const;
  // The whole entry of a key: its keys, its record, its table fields and its label.
  void fillFrom(const ListKey& key, PointerEntry& entry) const;
  bool frontIsLate() const;

  // A sorted run read from head_ on, a min-heap of late arrivals, and the unsorted
  // arrivals since the last look. Looking sorts them in, hence mutable.
  mutable KeyArray sorted_;
  mutable size_t head_ = 0;
  mutable KeyArray late_;
  mutable KeyArray incoming_;
  mutable Records records_;
  mutable std::vector<TableFields> tables_;
  mutable LabelArena labels_;
  mutable PointerEntry front_;
  mutable bool frontReady_ = false;
  WorkPool* pool_ = nullptr;
  const Tuning* tuning_ = &kDefaultTuning;
  bool readInParallel_ = false;
};
