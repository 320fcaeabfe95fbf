#include "dump/pointer_list.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

#include "io/work_pool.h"

uint32_t PointerList::tableOf(const PointerEntry& entry) {
  TableFields fields{entry.tableBase, entry.offsetScale, entry.pointerStride};
  if (tables_.empty() || !(tables_.back() == fields)) tables_.push_back(fields);
  return static_cast<uint32_t>(tables_.size() - 1);
}

void PointerList::insertByText(const PointerEntry& entry) {
  OpenRun run = openRun(entry, entry.serial, 1);
  LabelArena::Reservation labels = reserveLabels(labelBytes(entry.labelText()));
  fillSlot(run, 0, {entry.textAddress, entry.pointerAddress, entry.labelText()}, labels);
}

// Many arrivals at once are sorted together with everything that waits; a few go to the
// heap. Rebuilding only when the arrivals outnumber the rest keeps it O(n log n) overall;
// so does rebuilding when most of what is stored has been read, which frees it.
void PointerList::takeIn() const {
  if (incoming_.empty()) return;
  size_t waiting = sorted_.size() - head_ + late_.size();
  if (incoming_.size() >= waiting || records_.size() > 2 * size() + tuning_->compactFrom) {
    rebuild();
    return;
  }
  if (extendsRun()) {
    sorted_.insert(sorted_.end(), incoming_.begin(), incoming_.end());
    incoming_.clear();
    return;
  }
  for (const ListKey& key : incoming_) {
    late_.push_back(key);
    std::push_heap(late_.begin(), late_.end(), After{});
  }
  incoming_.clear();
}

// A few arrivals in order behind the whole run, such as the sentinel of a dump pass after
// the run was read, extend it: in the heap they would hide the run (runLength() 0), and a
// pass over it would then not spread.
bool PointerList::extendsRun() const {
  if (!late_.empty() || head_ == sorted_.size()) return false;
  const ListKey* last = &sorted_.back();
  for (const ListKey& key : incoming_) {
    if (!keyBefore(*last, key)) return false;
    last = &key;
  }
  return true;
}

// The arrivals are sorted on their own (they came in order), then merged with the run
// and the heap; a merge keeps the full key order, arrival included.
void PointerList::rebuild() const {
  sortArrivals(incoming_, pool_, *tuning_);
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
  bool unused = records_.size() > 2 * sorted_.size() + tuning_->compactFrom;
  if (readInParallel_ && spreads(sorted_.size()) && !unused) return;
  if (sorted_.size() >= tuning_->compactFrom || unused) compact();
}

bool PointerList::frontIsLate() const {
  if (late_.empty()) return false;
  return head_ == sorted_.size() || keyBefore(late_.front(), sorted_[head_]);
}

const ListKey& PointerList::frontKey() const {
  return frontIsLate() ? late_.front() : sorted_[head_];
}

const PointerEntry& PointerList::front() const {
  takeIn();
  if (frontReady_) return front_;
  fillFrom(frontKey(), front_);
  frontReady_ = true;
  return front_;
}

size_t PointerList::runLength() const {
  takeIn();
  return late_.empty() ? sorted_.size() - head_ : 0;
}

void PointerList::fillFrom(const ListKey& key, PointerEntry& entry) const {
  const Record& record = records_[key.arrival];
  const TableFields& table = tables_[record.table];
  entry.serial = record.serial;
  entry.pointerAddress = key.pointer;
  entry.tableBase = table.tableBase;
  entry.offsetScale = table.offsetScale;
  entry.textAddress = key.text;
  entry.pointerStride = table.pointerStride;
  entry.setLabelWithoutNul(labels_.at(record.label));
}

// Three short loops of independent loads, so that many cache misses are in flight at once.
void PointerList::fillEach(size_t i, std::span<PointerEntry> entries) const {
  const ListKey* keys = sorted_.data() + head_ + i;
  for (size_t k = 0; k < entries.size(); ++k) prefetchBytes(&records_[keys[k].arrival]);
  for (size_t k = 0; k < entries.size(); ++k) {
    labels_.prefetch(records_[keys[k].arrival].label);
  }
  for (size_t k = 0; k < entries.size(); ++k) fillFrom(keys[k], entries[k]);
}

void PointerList::dropFront(size_t count) {
  takeIn();
  frontReady_ = false;
  head_ += count;
  if (head_ == sorted_.size()) {
    sorted_.clear();
    head_ = 0;
  }
}

void PointerList::popFront() {
  takeIn();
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
  } else if (head_ >= tuning_->compactFrom && head_ * 2 >= sorted_.size()) {
    sorted_.erase(sorted_.begin(), sorted_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
  }
}

void PointerList::reserve(size_t entries) {
  incoming_.reserve(entries);
  records_.reserve(entries);
}

PointerList::OpenRun PointerList::openRun(const PointerEntry& shape, int32_t firstSerial,
                                          size_t count) {
  if (count > 0 && empty()) clear();  // nothing refers to what was stored before
  if (count > UINT32_MAX - records_.size()) throw std::bad_alloc();
  OpenRun run{records_.size(), incoming_.size(), tableOf(shape),
              static_cast<uint32_t>(firstSerial)};
  // Left unwritten: the threads that fill the slots take the page faults.
  records_.resize(run.first + count);
  incoming_.resize(run.firstKey + count);
  frontReady_ = false;
  return run;
}

void PointerList::usePool(WorkPool* pool, const Tuning& tuning) {
  pool_ = pool;
  tuning_ = &tuning;
}

void PointerList::clear() {
  sorted_.clear();
  head_ = 0;
  late_.clear();
  incoming_.clear();
  records_.clear();
  tables_.clear();
  labels_.clear();
  frontReady_ = false;
}

bool PointerList::spreads(size_t entries) const {
  return pool_ != nullptr && pool_->threads() > 1 &&
         entries >= std::max<size_t>(tuning_->sortSpreadFrom, 2);
}

void PointerList::forEachSlice(size_t slices, const std::function<void(size_t)>& work) const {
  if (slices > 1) {
    pool_->run(slices, work);
  } else {
    work(0);
  }
}

// Keeps only what the waiting entries use, laid out in their sorted order: the pass then
// reads memory front to back instead of jumping to where each entry arrived. They are
// renumbered in that order, which keeps the arrival order among equal keys, and later
// arrivals come after them all. A long list is laid out in slices over the pool, joined in
// order into what one slice gives.
void PointerList::compact() const {
  size_t n = sorted_.size();
  size_t slices = spreads(n) ? std::min(n, pool_->threads() * tuning_->compactSlicesPerThread) : 1;
  compactLabels(slices, compactRecords(slices));
}

// The records and table fields, their labels still in the old arena; returns what to add
// to the table index of each slice's records.
std::vector<uint32_t> PointerList::compactRecords(size_t slices) const {
  size_t n = sorted_.size();
  auto begin = [&](size_t p) { return p * n / slices; };
  // Each slice with table fields of its own, numbered from 0.
  Records records(n);
  std::vector<std::vector<TableFields>> tablesOf(slices);
  forEachSlice(slices, [&](size_t p) {
    // Filled here and moved in at the end: slices side by side would be false sharing.
    std::vector<TableFields> tables;
    size_t end = begin(p + 1);
    for (size_t i = begin(p); i < end; ++i) {
      ListKey& key = sorted_[i];
      const Record& record = records_[key.arrival];
      const TableFields& fields = tables_[record.table];
      if (tables.empty() || !(tables.back() == fields)) tables.push_back(fields);
      records[i] = {record.serial, static_cast<uint32_t>(tables.size() - 1), record.label};
      key.arrival = static_cast<uint32_t>(i);
    }
    tablesOf[p] = std::move(tables);
  });
  // A slice that begins with the fields the one before ends with shares that entry.
  std::vector<TableFields> tables;
  std::vector<uint32_t> tableShift(slices);
  for (size_t p = 0; p < slices; ++p) {
    std::vector<TableFields>& own = tablesOf[p];
    bool continues = !tables.empty() && !own.empty() && tables.back() == own.front();
    tableShift[p] = static_cast<uint32_t>(tables.size() - (continues ? 1 : 0));
    tables.insert(tables.end(), own.begin() + (continues ? 1 : 0), own.end());
    decltype(tablesOf)::value_type().swap(own);
  }
  records_.swap(records);
  tables_.swap(tables);
  return tableShift;
}

// The labels, into an arena per slice, joined in order. The old records are gone by now,
// so the two copies of the larger part never live at once.
void PointerList::compactLabels(size_t slices, const std::vector<uint32_t>& tableShift) const {
  size_t n = records_.size();
  auto begin = [&](size_t p) { return p * n / slices; };
  std::vector<LabelArena> arenas(slices);
  forEachSlice(slices, [&](size_t p) {
    LabelArena labels;  // apart too: it is written at every label
    size_t end = begin(p + 1);
    for (size_t i = begin(p); i < end; ++i) {
      Record& record = records_[i];
      record.table += tableShift[p];
      record.label = labels.add(labels_.at(record.label));
    }
    arenas[p] = std::move(labels);
  });
  LabelArena labels;
  std::vector<uint32_t> labelShift(slices);
  for (size_t p = 0; p < slices; ++p) labelShift[p] = labels.join(std::move(arenas[p]));
  forEachSlice(slices, [&](size_t p) {
    if (labelShift[p] == 0) return;
    for (size_t i = begin(p); i < begin(p + 1); ++i) records_[i].label += labelShift[p];
  });
  std::swap(labels_, labels);
}
