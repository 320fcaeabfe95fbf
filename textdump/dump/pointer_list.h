// An ordered list of pointer entries: ascending by text address, then pointer address;
// entries equal in both stay in insertion order.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "dump/key_sort.h"
#include "dump/label_arena.h"
#include "dump/pointer_entry.h"

// What fillSlot is given for one entry. The label holds no NUL (a script line ends at
// its first); it is cut to the characters an entry keeps.
struct PointerArrival {
  int32_t text;
  int32_t pointer;
  std::string_view label;
};

class WorkPool;

// Entries are sorted lazily: inserts are appended, and the first look at the front sorts
// what has come in since the last look. A million pointer lines followed by a pass thus
// cost one sort. Entries that trickle in while a long sorted run is being read (a rewind
// file after a dump, each insert followed by a look at the front) go to a small heap
// instead, so that no insert pays for re-sorting the run. Every operation is O(log n)
// amortized; none is quadratic.
//
// Only the keys move while sorting; the rest of each entry stays where it arrived, its
// label packed in an arena and the fields that whole runs of entries share kept once.
class PointerList {
 public:
  // Places a copy behind every entry with the same pair of keys. Callers that must also
  // settle embedded pointers use insertAndSettle (dump/embedded.h).
  void insertByText(const PointerEntry& entry);
  bool empty() const { return size() == 0; }
  size_t size() const { return sorted_.size() - head_ + late_.size() + incoming_.size(); }
  // The front entry; only valid when not empty, and until the list next changes.
  const PointerEntry& front() const;
  // Removes the front entry; only valid when not empty.
  void popFront();
  void clear();
  // Room for this many entries and about labelBytes of their labels (as labelBytes counts
  // them): a hint that spares the copies of a growing list.
  void reserve(size_t entries, size_t labelBytes = 0);
  // The same as count inserts of entries like shape, written later, perhaps on several
  // threads at once: openRun hands out count slots in arrival order, and fillSlot writes
  // slot i of the run (each once) with the serial firstSerial + i. The labels go into rooms
  // of the label arena, asked for in turn by labelRoom (a room for every part of the run
  // that one thread writes). Until every slot is filled, nothing else may use the list.
  struct OpenRun {
    size_t first;     // the first slot's arrival
    size_t firstKey;  // where in the incoming keys it goes
    uint32_t shared;
    uint32_t firstSerial;
  };
  OpenRun openRun(const PointerEntry& shape, int32_t firstSerial, size_t count);
  LabelArena::Room labelRoom(size_t bytes) { return store_.labels.reserve(bytes); }
  // The room a label takes (as fillSlot cuts it).
  static size_t labelBytes(std::string_view label) {
    return std::min(label.size(), sizeof PointerEntry::label - 1) + 1;
  }
  void fillSlot(const OpenRun& run, size_t i, const PointerArrival& entry,
                LabelArena::Room& labels) {
    size_t arrival = run.first + i;
    std::string_view label = entry.label.substr(0, sizeof PointerEntry::label - 1);
    store_.rests[arrival] = {static_cast<int32_t>(run.firstSerial + static_cast<uint32_t>(i)),
                             run.shared, labels.put(label)};
    incoming_[run.firstKey + i] = {entry.text, entry.pointer, static_cast<uint32_t>(arrival)};
  }

  // A read-only view of the front for readers on several threads. runLength() settles
  // the list and counts the entries ahead in its sorted run; 0 when some entries wait
  // outside it (the view then covers nothing). While the list does not change, entry i
  // of the run may be read from any thread.
  size_t runLength() const;
  int32_t runTextAddress(size_t i) const { return sorted_[head_ + i].text; }
  int32_t runPointerAddress(size_t i) const { return sorted_[head_ + i].pointer; }
  // Sets the fields that front() sets, of entries i, i + 1, ... into each of entries.
  // The entries of a run lie anywhere in memory; asked for together, their reads are on
  // their way at once.
  void fillEach(size_t i, std::span<PointerEntry> entries) const;
  // Removes the first count entries (at most runLength()).
  void dropFront(size_t count);

  // The threads that sort and lay out many entries at once; nullptr: the caller's thread
  // alone. sizes says from how many entries on they are used.
  void usePool(WorkPool* pool, const SpreadSizes& sizes = {});
  // Whether the next sort over the pool leaves the entries where they arrived: true when
  // the pass that follows reads the list on many threads. Laid out in sorted order, the
  // list is read front to back, which one thread needs; many readers keep ahead of the
  // writer without it, and the layout is a step that every thread of the run waits for.
  void readInParallel(bool many) { readInParallel_ = many; }

 private:
  // What an entry holds besides its keys, its serial and its label.
  struct Shared {
    int32_t kind, tableBase, offsetScale, pointerStride, rewindExtra1, rewindExtra2;
    bool operator==(const Shared&) const = default;
  };
  struct Rest {
    // Left unset: an array of rests made at once is filled whole on many threads, which
    // is no time to clear it first on one.
    Rest() {}  // NOLINT(*-member-init)
    Rest(int32_t serial, uint32_t shared, uint32_t label)
        : serial(serial), shared(shared), label(label) {}

    int32_t serial;
    uint32_t shared;  // index into shared_
    uint32_t label;   // where in labels_
  };
  struct Store {
    std::vector<Rest, LargeAllocator<Rest>> rests;
    std::vector<Shared> shared;
    LabelArena labels;

    // The index of shared fields equal to the entry's, the last ones when they are equal.
    uint32_t sharedOf(const PointerEntry& entry);
    void clear();
  };
  // Function objects rather than function pointers, so that the heap inlines them.
  struct After {
    bool operator()(const ListKey& a, const ListKey& b) const { return keyBefore(b, a); }
  };
  void settle() const;
  void rebuild() const;
  void compact() const;
  void compactOverPool() const;
  bool spreads(size_t entries) const;
  const ListKey& frontKey() const;
  // The whole entry of a key: its own fields, its rest, its shared fields and its label.
  void fillFrom(const ListKey& key, PointerEntry& entry) const;
  bool frontIsLate() const;
  void prefetchAhead() const;

  // A sorted run read from head_ on, a min-heap of late arrivals, and the unsorted
  // arrivals since the last look. Looking sorts them in, hence mutable.
  mutable KeyArray sorted_;
  mutable size_t head_ = 0;
  mutable KeyArray late_;
  mutable KeyArray incoming_;
  mutable Store store_;
  mutable PointerEntry front_;
  mutable bool frontReady_ = false;
  WorkPool* pool_ = nullptr;
  SpreadSizes spreadSizes_;
  bool readInParallel_ = false;
};
