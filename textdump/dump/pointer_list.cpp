#include "dump/pointer_list.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

#include "io/work_pool.h"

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

// The compaction of a long list over the run's threads: each thread lays out a piece of
// the sorted run, its rests, shared fields and labels, and the pieces are then joined in
// order into what the compaction on one thread makes.
namespace {

// Pieces per thread: enough for the quick to take on the share of the slow.
constexpr size_t kPiecesPerThread = 4;

}  // namespace

bool PointerList::spreads(size_t entries) const {
  return pool_ != nullptr && pool_->threads() > 1 &&
         entries >= std::max<size_t>(spreadSizes_.from, 2);
}

void PointerList::compactOverPool() const {
  constexpr size_t kAhead = 64;
  size_t n = sorted_.size();
  size_t pieces = std::min(n, pool_->threads() * kPiecesPerThread);
  auto begin = [&](size_t p) { return p * n / pieces; };

  // First the rests, each piece with shared fields of its own, numbered from 0.
  // Many threads fill them: memory for threads, unless the sort kept its spare.
  keepLargeForThreads(n * sizeof(Rest));
  std::vector<Rest, LargeAllocator<Rest>> rests(n);
  std::vector<std::vector<Shared>> sharedOf(pieces);
  pool_->run(pieces, [&](size_t p) {
    // Filled here and moved in at the end: pieces side by side in one array would share
    // cache lines that every thread writes.
    std::vector<Shared> shared;
    size_t end = begin(p + 1);
    for (size_t i = begin(p); i < end; ++i) {
      if (i + kAhead < end) prefetchBytes(&store_.rests[sorted_[i + kAhead].arrival]);
      ListKey& key = sorted_[i];
      const Rest& rest = store_.rests[key.arrival];
      const Shared& fields = store_.shared[rest.shared];
      if (shared.empty() || !(shared.back() == fields)) shared.push_back(fields);
      rests[i] = {rest.serial, static_cast<uint32_t>(shared.size() - 1), rest.label};
      key.arrival = static_cast<uint32_t>(i);
    }
    sharedOf[p] = std::move(shared);
  });
  // A piece that begins with the fields the one before ends with shares that entry.
  std::vector<Shared> shared;
  std::vector<uint32_t> sharedBase(pieces);
  for (size_t p = 0; p < pieces; ++p) {
    std::vector<Shared>& own = sharedOf[p];
    bool continues = !shared.empty() && !own.empty() && shared.back() == own.front();
    sharedBase[p] = static_cast<uint32_t>(shared.size() - (continues ? 1 : 0));
    shared.insert(shared.end(), own.begin() + (continues ? 1 : 0), own.end());
    decltype(sharedOf)::value_type().swap(own);
  }
  store_.rests.swap(rests);
  store_.shared.swap(shared);

  // The old rests go before the labels are copied, so that the two copies of the larger
  // part never live at once; then the labels, into an arena per piece, joined in order.
  decltype(rests)().swap(rests);
  std::vector<LabelArena> arenas(pieces);
  pool_->run(pieces, [&](size_t p) {
    LabelArena labels;  // apart too: it is written at every label
    size_t end = begin(p + 1);
    for (size_t i = begin(p); i < end; ++i) {
      if (i + kAhead < end) store_.labels.prefetch(store_.rests[i + kAhead].label);
      Rest& rest = store_.rests[i];
      rest.shared += sharedBase[p];
      rest.label = labels.add(store_.labels.at(rest.label));
    }
    arenas[p] = std::move(labels);
  });
  LabelArena labels;
  std::vector<uint32_t> labelShift(pieces);
  for (size_t p = 0; p < pieces; ++p) labelShift[p] = labels.join(std::move(arenas[p]));
  pool_->run(pieces, [&](size_t p) {
    if (labelShift[p] == 0) return;
    for (size_t i = begin(p); i < begin(p + 1); ++i) store_.rests[i].label += labelShift[p];
  });
  std::swap(store_.labels, labels);
}
