// The compaction of a long list over the run's threads: each thread lays out a piece of
// the sorted run, its rests, shared fields and labels, and the pieces are then joined in
// order into what the compaction on one thread makes.
#include <algorithm>
#include <vector>

#include "dump/pointer_list.h"
#include "io/work_pool.h"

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
