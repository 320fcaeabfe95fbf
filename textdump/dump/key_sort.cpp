#include "dump/key_sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "io/work_pool.h"

namespace {

constexpr int kDigitBits = 11;
constexpr uint32_t kBuckets = 1u << kDigitBits;
constexpr int kDigits = 6;  // three of each 32-bit address: bits 0-10, 11-21, 22-31

// The address as unsigned, so that negative addresses order before the others.
uint32_t flipped(int32_t address) {
  return static_cast<uint32_t>(address) ^ 0x80000000u;
}

// Digit D, least significant first: the pointer's three digits, then the text's.
template <int D>
uint32_t digit(const ListKey& key) {
  uint32_t address = flipped(D < 3 ? key.pointer : key.text);
  return address >> (kDigitBits * (D % 3)) & (kBuckets - 1);
}

using Count = std::array<uint32_t, kBuckets>;

// One stable pass on digit D from keys into other; false when every key has the same
// digit there, which leaves the order as it is.
template <int D>
bool scatter(const ListKey* keys, size_t n, ListKey* other, Count& count) {
  if (std::find(count.begin(), count.end(), n) != count.end()) return false;
  uint32_t start = 0;
  for (uint32_t& c : count) {
    uint32_t held = c;
    c = start;
    start += held;
  }
  for (const ListKey* key = keys; key != keys + n; ++key) other[count[digit<D>(*key)]++] = *key;
  return true;
}

// The passes on digits First.. in turn, least significant first; returns where the keys
// came to rest.
template <int First, int... D>
ListKey* radixPasses(ListKey* keys, ListKey* spare, size_t n, std::integer_sequence<int, D...>) {
  auto counts = std::make_unique<std::array<Count, sizeof...(D)>>();
  for (const ListKey* key = keys; key != keys + n; ++key) {
    (++(*counts)[D][digit<First + D>(*key)], ...);
  }
  ListKey* from = keys;
  ListKey* to = spare;
  ((scatter<First + D>(from, n, to, (*counts)[D]) ? std::swap(from, to) : void()), ...);
  return from;
}

ListKey* radixSort(ListKey* keys, ListKey* spare, size_t n) {
  // Each pass is stable, so arrival order survives among keys equal in both addresses.
  // Pointers that arrive in ascending order (a table listed entry by entry) are already
  // in their order among equal texts: sorting by the text alone keeps it.
  bool pointersAscend = std::is_sorted(
      keys, keys + n, [](const ListKey& a, const ListKey& b) { return a.pointer < b.pointer; });
  if (pointersAscend) return radixPasses<3>(keys, spare, n, std::make_integer_sequence<int, 3>());
  return radixPasses<0>(keys, spare, n, std::make_integer_sequence<int, kDigits>());
}

}  // namespace

ListKey* sortRun(ListKey* keys, ListKey* spare, size_t n, const Tuning& tuning) {
  if (std::is_sorted(keys, keys + n, keyBefore)) return keys;
  if (n < tuning.radixFrom) {
    std::sort(keys, keys + n, keyBefore);
    return keys;
  }
  return radixSort(keys, spare, n);
}

void sortArrivals(KeyArray& keys, const Tuning& tuning) {
  size_t n = keys.size();
  auto spare = std::make_unique_for_overwrite<ListKey[]>(n < tuning.radixFrom ? 0 : n);
  ListKey* sorted = sortRun(keys.data(), spare.get(), n, tuning);
  if (sorted != keys.data()) std::copy(sorted, sorted + n, keys.data());
}

// The sort of many keys over a pool of threads: a sample of the keys chooses bounds that
// cut them into buckets of about equal size, every thread deals its slice of the keys
// into the buckets, in order, and then each bucket is sorted on its own. Keys equal in
// both addresses fall into one bucket, and the dealing keeps their arrival order, so
// the result is the order of the sort on one thread.
namespace {

// Both addresses in one number that orders as the pair does.
uint64_t addressPair(const ListKey& key) {
  return uint64_t{static_cast<uint32_t>(key.text) ^ 0x80000000u} << 32 |
         (static_cast<uint32_t>(key.pointer) ^ 0x80000000u);
}

// The bounds between buckets, ascending: a key goes into the bucket after every bound not
// above its pair. A table of equal-width stretches of pairs, each with its first bound,
// finds a key's bucket among the few bounds of its stretch, in place of a binary search.
class Bounds {
 public:
  Bounds(const ListKey* keys, size_t n, size_t buckets, const Tuning& tuning)
      : scannedBounds_(tuning.scannedBounds) {
    size_t samples = std::min(n, buckets * tuning.samplesPerBucket);
    std::vector<uint64_t> sample(samples);
    for (size_t i = 0; i < samples; ++i) sample[i] = addressPair(keys[i * n / samples]);
    std::sort(sample.begin(), sample.end());
    buckets_ = std::max<size_t>(buckets, 1);
    for (size_t b = 1; b < buckets_; ++b) bounds_.push_back(sample[b * samples / buckets_]);
    if (bounds_.empty()) return;
    low_ = bounds_.front();
    uint64_t span = bounds_.back() - low_;
    size_t stretches = buckets_ * std::max<size_t>(tuning.stretchesPerBucket, 1);
    while ((span >> shift_) >= stretches) ++shift_;
    stretches = static_cast<size_t>(span >> shift_) + 1;
    // The last stretch takes every pair above it too.
    firstOf_.resize(stretches + 1);
    for (size_t c = 0; c < stretches; ++c) {
      uint64_t start = low_ + (uint64_t{c} << shift_);
      firstOf_[c] = static_cast<uint32_t>(std::lower_bound(bounds_.begin(), bounds_.end(), start) -
                                          bounds_.begin());
    }
    firstOf_[stretches] = static_cast<uint32_t>(bounds_.size());
    // Past the last bound, so that a scan may read scannedBounds bounds from any of them.
    bounds_.resize(bounds_.size() + scannedBounds_, UINT64_MAX);
  }
  size_t buckets() const { return buckets_; }
  // Calls use(key, bucket) for every key in turn.
  template <typename Use>
  void forEachBucket(const ListKey* keys, const ListKey* end, Use use) const {
    for (; keys != end; ++keys) use(*keys, bucketOf(*keys));
  }
  size_t bucketOf(const ListKey& key) const {
    uint64_t pair = addressPair(key);
    if (bounds_.empty() || pair < low_) return 0;
    size_t stretch = std::min(static_cast<size_t>((pair - low_) >> shift_), firstOf_.size() - 2);
    size_t below = firstOf_[stretch];
    size_t end = firstOf_[stretch + 1];
    // Many bounds in one stretch (keys that crowd on a few addresses) are searched.
    if (end - below > scannedBounds_) {
      return static_cast<size_t>(std::upper_bound(bounds_.begin() + static_cast<ptrdiff_t>(below),
                                                  bounds_.begin() + static_cast<ptrdiff_t>(end),
                                                  pair) -
                                 bounds_.begin());
    }
    // The bounds ascend, and those of later stretches lie above the pair (but for the
    // padding's, which the last stretch may reach): counting those not above it needs no
    // branch that a random key would mispredict.
    size_t bucket = below;
    for (size_t i = 0; i < scannedBounds_; ++i) bucket += bounds_[below + i] <= pair ? 1 : 0;
    return std::min(bucket, end);
  }

 private:
  size_t scannedBounds_;
  size_t buckets_ = 1;
  std::vector<uint64_t> bounds_;
  uint64_t low_ = 0;
  unsigned shift_ = 0;
  std::vector<uint32_t> firstOf_;  // per stretch: the bounds below it
};

// The sort over the pool in its steps: count each slice's keys per bucket, deal the keys
// into the buckets of a spare array, sort each bucket back into place.
class SpreadSort {
 public:
  SpreadSort(KeyArray& keys, WorkPool& pool, const Tuning& tuning)
      : keys_(keys),
        pool_(pool),
        tuning_(tuning),
        n_(keys.size()),
        slices_(std::min(n_, pool.threads() * tuning.sortSlicesPerThread)),
        bounds_(keys.data(), n_,
                std::min({std::max(n_ / std::max<size_t>(tuning.bucketKeys, 1),
                                   pool.threads() * tuning.bucketsPerThread),
                          n_, tuning.mostBuckets}),
                tuning),
        buckets_(bounds_.buckets()) {}

  void run() {
    if (count()) return;
    deal();
    sortBuckets();
  }

 private:
  const ListKey* sliceBegin(size_t s) const { return keys_.data() + s * n_ / slices_; }
  size_t bucketSize(size_t b) const { return bucketBegin_[b + 1] - bucketBegin_[b]; }

  // How many keys of each slice go into each bucket, then where the first of them goes;
  // true when the keys are sorted already, which is found on the way: every job on the
  // pool waits for the slowest thread to wake.
  bool count() {
    at_.resize(slices_ * buckets_);
    std::atomic<bool> sorted{true};
    pool_.run(slices_, [&](size_t s) {
      const ListKey* end = sliceBegin(s + 1);
      // One key past the end, so that the seams are checked too.
      const ListKey* seam = s + 1 < slices_ ? end + 1 : end;
      if (!std::is_sorted(sliceBegin(s), seam, keyBefore)) {
        sorted.store(false, std::memory_order_relaxed);
      }
      // Counted apart and copied in at the end: the rows of neighbouring slices share cache
      // lines (false sharing).
      std::vector<uint32_t> count(buckets_);
      bounds_.forEachBucket(sliceBegin(s), end, [&count](const ListKey&, size_t b) { ++count[b]; });
      std::copy(count.begin(), count.end(), at_.begin() + static_cast<ptrdiff_t>(s * buckets_));
    });
    if (sorted.load()) return true;
    bucketBegin_.resize(buckets_ + 1);
    uint32_t start = 0;
    for (size_t b = 0; b < buckets_; ++b) {
      bucketBegin_[b] = start;
      for (size_t s = 0; s < slices_; ++s) {
        uint32_t held = at_[s * buckets_ + b];
        at_[s * buckets_ + b] = start;
        start += held;
      }
    }
    bucketBegin_[buckets_] = n_;
    return false;
  }

  void deal() {
    spare_ = std::make_unique_for_overwrite<ListKey[]>(n_);
    pool_.run(slices_, [&](size_t s) {
      auto row = at_.begin() + static_cast<ptrdiff_t>(s * buckets_);
      std::vector<uint32_t> next(row, row + static_cast<ptrdiff_t>(buckets_));
      bounds_.forEachBucket(
          sliceBegin(s), sliceBegin(s + 1),
          [&next, to = spare_.get()](const ListKey& key, size_t b) { to[next[b]++] = key; });
    });
  }

  // The largest buckets first, so that no thread is left with a large one at the end.
  void sortBuckets() {
    std::vector<size_t> order(buckets_);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return bucketSize(a) > bucketSize(b); });
    pool_.run(buckets_, [&](size_t i) {
      size_t b = order[i];
      ListKey* home = keys_.data() + bucketBegin_[b];
      ListKey* dealt = spare_.get() + bucketBegin_[b];
      ListKey* sorted = sortRun(dealt, home, bucketSize(b), tuning_);
      if (sorted != home) std::copy(sorted, sorted + bucketSize(b), home);
    });
  }

  KeyArray& keys_;
  WorkPool& pool_;
  const Tuning& tuning_;
  size_t n_;
  size_t slices_;
  Bounds bounds_;
  size_t buckets_;
  std::vector<uint32_t> at_;  // per slice and bucket: where its next key goes
  std::vector<size_t> bucketBegin_;
  std::unique_ptr<ListKey[]> spare_;
};

}  // namespace

void sortArrivals(KeyArray& keys, WorkPool* pool, const Tuning& tuning) {
  if (pool == nullptr || pool->threads() < 2 ||
      keys.size() < std::max<size_t>(tuning.sortSpreadFrom, 2)) {
    sortArrivals(keys, tuning);
    return;
  }
  SpreadSort(keys, *pool, tuning).run();
}
