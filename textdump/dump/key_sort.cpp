#include "dump/key_sort.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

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
