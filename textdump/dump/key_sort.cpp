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
// Below this many keys a comparison sort is faster than filling the counts.
constexpr size_t kRadixFrom = 256;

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

ListKey* sortRun(ListKey* keys, ListKey* spare, size_t n) {
  if (std::is_sorted(keys, keys + n, keyBefore)) return keys;
  if (n < kRadixFrom) {
    std::sort(keys, keys + n, keyBefore);
    return keys;
  }
  return radixSort(keys, spare, n);
}

void sortArrivals(KeyArray& keys) {
  if (std::is_sorted(keys.begin(), keys.end(), keyBefore)) return;
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end(), keyBefore);
    return;
  }
  size_t n = keys.size();
  LargeAllocator<ListKey> allocator;
  // The compaction that follows a long sort asks for an array of the same size.
  auto release = [n](ListKey* keys) { keepLarge(keys, n * sizeof(ListKey)); };
  std::unique_ptr<ListKey[], decltype(release)> spare(allocator.allocate(n), release);
  ListKey* sorted = radixSort(keys.data(), spare.get(), n);
  if (sorted != keys.data()) std::copy(sorted, sorted + n, keys.data());
}

// The sort of many keys over a pool of threads: a sample of the keys chooses bounds that
// cut them into buckets of about equal size, every thread deals its slice of the keys
// into the buckets, in order, and then each bucket is sorted on its own. Keys equal in
// both addresses fall into one bucket, and the dealing keeps their arrival order, so
// the result is the order of the sort on one thread.
namespace {

// Buckets chosen from this many sampled keys each keep close to their share.
constexpr size_t kSamplesPerBucket = 8;
// More buckets than this only lengthen the search for each key's bucket.
constexpr size_t kMostBuckets = 4096;
// Slices and buckets per thread: enough for the quick to take on the share of the slow.
constexpr size_t kSlicesPerThread = 2;
constexpr size_t kBucketsPerThread = 4;

// Both addresses in one number that orders as the pair does.
uint64_t addressPair(const ListKey& key) {
  return uint64_t{static_cast<uint32_t>(key.text) ^ 0x80000000u} << 32 |
         (static_cast<uint32_t>(key.pointer) ^ 0x80000000u);
}

// The bounds between buckets, ascending: a key goes into the bucket after every bound
// not above its pair of addresses. A table cuts the pairs from the lowest bound to the
// highest into stretches of equal width and holds where each stretch's bounds begin: a
// key's bucket is found among the few bounds of its stretch, mostly none or one, where a
// search over all of them took a step for every doubling of their count.
class Bounds {
 public:
  Bounds(const ListKey* keys, size_t n, size_t buckets) {
    size_t samples = std::min(n, buckets * kSamplesPerBucket);
    std::vector<uint64_t> sample(samples);
    for (size_t i = 0; i < samples; ++i) sample[i] = addressPair(keys[i * n / samples]);
    std::sort(sample.begin(), sample.end());
    buckets_ = std::max<size_t>(buckets, 1);
    for (size_t b = 1; b < buckets_; ++b) bounds_.push_back(sample[b * samples / buckets_]);
    if (bounds_.empty()) return;
    low_ = bounds_.front();
    uint64_t span = bounds_.back() - low_;
    size_t stretches = buckets_ * kStretchesPerBucket;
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
    if (end - below > kScannedBounds) {
      return static_cast<size_t>(std::upper_bound(bounds_.begin() + static_cast<ptrdiff_t>(below),
                                                  bounds_.begin() + static_cast<ptrdiff_t>(end),
                                                  pair) -
                                 bounds_.begin());
    }
    while (below < end && bounds_[below] <= pair) ++below;
    return below;
  }

 private:
  static constexpr size_t kStretchesPerBucket = 8;
  static constexpr size_t kScannedBounds = 4;
  size_t buckets_ = 1;
  std::vector<uint64_t> bounds_;
  uint64_t low_ = 0;
  unsigned shift_ = 0;
  std::vector<uint32_t> firstOf_;  // per stretch: the bounds below it
};

}  // namespace

void sortArrivals(KeyArray& keys, WorkPool* pool, const SpreadSizes& sizes) {
  size_t n = keys.size();
  if (pool == nullptr || pool->threads() < 2 || n < std::max<size_t>(sizes.from, 2)) {
    sortArrivals(keys);
    return;
  }
  size_t slices = std::min(n, pool->threads() * kSlicesPerThread);
  size_t buckets =
      std::max(n / std::max<size_t>(sizes.bucketKeys, 1), pool->threads() * kBucketsPerThread);
  Bounds bounds(keys.data(), n, std::min({buckets, n, kMostBuckets}));
  buckets = bounds.buckets();

  // How many keys of each slice go into each bucket, then where the first of them goes.
  // Whether the keys are sorted already is found on the way: every pass over the pool
  // waits for the slowest thread to wake.
  std::vector<uint32_t> at(slices * buckets);
  auto sliceBegin = [&](size_t s) -> const ListKey* { return keys.data() + s * n / slices; };
  std::atomic<bool> sorted{true};
  pool->run(slices, [&](size_t s) {
    const ListKey* end = sliceBegin(s + 1);
    // One key past the end, so that the seams are checked too.
    const ListKey* seam = s + 1 < slices ? end + 1 : end;
    if (!std::is_sorted(sliceBegin(s), seam, keyBefore)) {
      sorted.store(false, std::memory_order_relaxed);
    }
    // Counted apart and copied in at the end: the rows of neighbouring slices share cache
    // lines, and a line that several threads write goes back and forth between them.
    std::vector<uint32_t> count(buckets);
    bounds.forEachBucket(sliceBegin(s), end, [&count](const ListKey&, size_t b) { ++count[b]; });
    std::copy(count.begin(), count.end(), at.begin() + static_cast<ptrdiff_t>(s * buckets));
  });
  if (sorted.load()) return;
  std::vector<size_t> bucketBegin(buckets + 1);
  uint32_t start = 0;
  for (size_t b = 0; b < buckets; ++b) {
    bucketBegin[b] = start;
    for (size_t s = 0; s < slices; ++s) {
      uint32_t held = at[s * buckets + b];
      at[s * buckets + b] = start;
      start += held;
    }
  }
  bucketBegin[buckets] = n;

  // The compaction that follows a long sort asks for an array of the same size.
  auto release = [n](ListKey* spare) { keepLarge(spare, n * sizeof(ListKey)); };
  std::unique_ptr<ListKey[], decltype(release)> spare(
      static_cast<ListKey*>(allocateLargeForThreads(n * sizeof(ListKey))), release);
  pool->run(slices, [&](size_t s) {
    auto row = at.begin() + static_cast<ptrdiff_t>(s * buckets);
    std::vector<uint32_t> next(row, row + static_cast<ptrdiff_t>(buckets));
    bounds.forEachBucket(
        sliceBegin(s), sliceBegin(s + 1),
        [&next, to = spare.get()](const ListKey& key, size_t b) { to[next[b]++] = key; });
  });

  // The largest buckets first, so that no thread is left with a large one at the end.
  std::vector<size_t> order(buckets);
  std::iota(order.begin(), order.end(), size_t{0});
  auto size = [&](size_t b) { return bucketBegin[b + 1] - bucketBegin[b]; };
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return size(a) > size(b); });
  pool->run(buckets, [&](size_t i) {
    size_t b = order[i];
    ListKey* home = keys.data() + bucketBegin[b];
    ListKey* dealt = spare.get() + bucketBegin[b];
    ListKey* sorted = sortRun(dealt, home, size(b));
    if (sorted != home) std::copy(sorted, sorted + size(b), home);
  });
}
