#include "dump/pointer_list.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace {

// Below this many read entries the run is not worth compacting.
constexpr size_t kCompactAt = 4096;

}  // namespace

uint32_t PointerList::Store::sharedOf(const PointerEntry& entry) {
  Shared fields{entry.kind,          entry.tableBase,    entry.offsetScale,
                entry.pointerStride, entry.rewindExtra1, entry.rewindExtra2};
  if (shared.empty() || !(shared.back() == fields)) shared.push_back(fields);
  return static_cast<uint32_t>(shared.size() - 1);
}

void PointerList::Store::clear() {
  rests.clear();
  shared.clear();
  labels.clear();
}

void PointerList::insertByText(const PointerEntry& entry) {
  OpenRun run = openRun(entry, entry.serial, 1);
  LabelArena::Room labels = labelRoom(labelBytes(entry.labelText()));
  fillSlot(run, 0, {entry.textAddress, entry.pointerAddress, entry.labelText()}, labels);
}

// Many arrivals at once are sorted together with everything that waits; a few go to the
// heap. Rebuilding only when the arrivals outnumber the rest keeps it O(n log n) overall;
// so does rebuilding when most of what is stored has been read, which frees it.
void PointerList::settle() const {
  if (incoming_.empty()) return;
  size_t waiting = sorted_.size() - head_ + late_.size();
  if (incoming_.size() >= waiting || store_.rests.size() > 2 * size() + kCompactAt) {
    rebuild();
    return;
  }
  for (const ListKey& key : incoming_) {
    late_.push_back(key);
    std::push_heap(late_.begin(), late_.end(), After{});
  }
  incoming_.clear();
}

// The arrivals are sorted on their own (they came in order), then merged with the run
// and the heap; a merge keeps the full key order, arrival included.
void PointerList::rebuild() const {
  sortArrivals(incoming_, pool_, spreadSizes_);
  if (head_ < sorted_.size() || !late_.empty()) {
    std::sort(late_.begin(), late_.end(), keyBefore);
    KeyArray waiting;
    waiting.reserve(sorted_.size() - head_ + late_.size());
    std::merge(sorted_.begin() + static_cast<ptrdiff_t>(head_), sorted_.end(), late_.begin(),
               late_.end(), std::back_inserter(waiting), keyBefore);
    sorted_.clear();
    sorted_.reserve(waiting.size() + incoming_.size());
    std::merge(waiting.begin(), waiting.end(), incoming_.begin(), incoming_.end(),
               std::back_inserter(sorted_), keyBefore);
    incoming_.clear();
  } else {
    sorted_.swap(incoming_);
    incoming_.clear();
  }
  head_ = 0;
  late_.clear();
  // What the waiting entries leave unused is let go in any case.
  bool unused = store_.rests.size() > 2 * sorted_.size() + kCompactAt;
  if (readInParallel_ && spreads(sorted_.size()) && !unused) {
    releaseKeptLarge(pool_);  // the sort's spare, which the layout would have taken
    return;
  }
  if (sorted_.size() >= kCompactAt || unused) {
    if (spreads(sorted_.size())) {
      compactOverPool();
    } else {
      compact();
    }
  }
}

// Keeps only what the waiting entries use, laid out in their sorted order: the pass then
// reads memory front to back instead of jumping to where each entry arrived. They are
// renumbered in that order, which keeps the arrival order among equal keys, and later
// arrivals come after them all.
void PointerList::compact() const {
  constexpr size_t kAhead = 64;
  // First the rests, their labels still in the old arena; the old rests go before the
  // labels are copied, so that the two copies of the larger part never live at once.
  std::vector<Rest, LargeAllocator<Rest>> rests;
  std::vector<Shared> shared;
  rests.reserve(sorted_.size());
  for (size_t i = 0; i < sorted_.size(); ++i) {
    // The reads jump about; asking ahead lets many of them be on their way at once.
    if (i + kAhead < sorted_.size()) prefetchBytes(&store_.rests[sorted_[i + kAhead].arrival]);
    ListKey& key = sorted_[i];
    const Rest& rest = store_.rests[key.arrival];
    const Shared& fields = store_.shared[rest.shared];
    if (shared.empty() || !(shared.back() == fields)) shared.push_back(fields);
    rests.push_back({rest.serial, static_cast<uint32_t>(shared.size() - 1), rest.label});
    key.arrival = static_cast<uint32_t>(i);
  }
  store_.rests.swap(rests);
  store_.shared.swap(shared);
  decltype(rests)().swap(rests);
  LabelArena labels;
  for (size_t i = 0; i < store_.rests.size(); ++i) {
    if (i + kAhead < store_.rests.size()) store_.labels.prefetch(store_.rests[i + kAhead].label);
    uint32_t& label = store_.rests[i].label;
    label = labels.add(store_.labels.at(label));
  }
  std::swap(store_.labels, labels);
}

bool PointerList::frontIsLate() const {
  if (late_.empty()) return false;
  return head_ == sorted_.size() || keyBefore(late_.front(), sorted_[head_]);
}

const ListKey& PointerList::frontKey() const {
  return frontIsLate() ? late_.front() : sorted_[head_];
}

// The run is read in key order, which is no order in memory: asking early for what the
// entries a little ahead will need hides the wait for it behind the work on this one.
void PointerList::prefetchAhead() const {
  constexpr size_t kRestAhead = 16;
  constexpr size_t kLabelAhead = 8;
  if (head_ + kRestAhead < sorted_.size()) {
    prefetchBytes(&store_.rests[sorted_[head_ + kRestAhead].arrival]);
  }
  if (head_ + kLabelAhead < sorted_.size()) {
    store_.labels.prefetch(store_.rests[sorted_[head_ + kLabelAhead].arrival].label);
  }
}

const PointerEntry& PointerList::front() const {
  settle();
  if (frontReady_) return front_;
  prefetchAhead();
  fillFrom(frontKey(), front_);
  frontReady_ = true;
  return front_;
}

size_t PointerList::runLength() const {
  settle();
  return late_.empty() ? sorted_.size() - head_ : 0;
}

void PointerList::fillFrom(const ListKey& key, PointerEntry& entry) const {
  const Rest& rest = store_.rests[key.arrival];
  const Shared& shared = store_.shared[rest.shared];
  entry.kind = shared.kind;
  entry.serial = rest.serial;
  entry.pointerAddress = key.pointer;
  entry.rewindExtra1 = shared.rewindExtra1;
  entry.tableBase = shared.tableBase;
  entry.offsetScale = shared.offsetScale;
  entry.textAddress = key.text;
  entry.rewindExtra2 = shared.rewindExtra2;
  entry.pointerStride = shared.pointerStride;
  entry.setLabelWithoutNul(store_.labels.at(rest.label));
}

// Each step is a short loop of reads that do not wait on one another, so that many of
// them are under way at once; one entry after the other, each waits for its own.
void PointerList::fillEach(size_t i, std::span<PointerEntry> entries) const {
  const ListKey* keys = sorted_.data() + head_ + i;
  for (size_t k = 0; k < entries.size(); ++k) prefetchBytes(&store_.rests[keys[k].arrival]);
  for (size_t k = 0; k < entries.size(); ++k) {
    store_.labels.prefetch(store_.rests[keys[k].arrival].label);
  }
  for (size_t k = 0; k < entries.size(); ++k) fillFrom(keys[k], entries[k]);
}

void PointerList::dropFront(size_t count) {
  settle();
  frontReady_ = false;
  head_ += count;
  if (head_ == sorted_.size()) {
    sorted_.clear();
    head_ = 0;
  }
}

void PointerList::popFront() {
  settle();
  frontReady_ = false;
  if (frontIsLate()) {
    std::pop_heap(late_.begin(), late_.end(), After{});
    late_.pop_back();
    return;
  }
  ++head_;
  if (head_ == sorted_.size()) {
    sorted_.clear();
    head_ = 0;
  } else if (head_ >= kCompactAt && head_ * 2 >= sorted_.size()) {
    sorted_.erase(sorted_.begin(), sorted_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
}

void PointerList::reserve(size_t entries, size_t labelBytes) {
  incoming_.reserve(entries);
  store_.rests.reserve(entries);
  if (labelBytes > 0) store_.labels.setAside(labelBytes);
}

PointerList::OpenRun PointerList::openRun(const PointerEntry& shape, int32_t firstSerial,
                                          size_t count) {
  if (count > 0 && empty()) clear();  // nothing refers to what was stored before
  if (count > UINT32_MAX - store_.rests.size()) throw std::bad_alloc();
  OpenRun run{store_.rests.size(), incoming_.size(), store_.sharedOf(shape),
              static_cast<uint32_t>(firstSerial)};
  // Left unwritten here: the threads that fill the slots meet their fresh pages.
  store_.rests.resize(run.first + count);
  incoming_.resize(run.firstKey + count);
  frontReady_ = false;
  return run;
}

void PointerList::usePool(WorkPool* pool, const SpreadSizes& sizes) {
  pool_ = pool;
  spreadSizes_ = sizes;
}

void PointerList::clear() {
  sorted_.clear();
  head_ = 0;
  late_.clear();
  incoming_.clear();
  store_.clear();
  frontReady_ = false;
}
