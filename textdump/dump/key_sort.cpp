#include "dump/key_sort.h"

#include <algorithm>
#include <array>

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

// Digit d, least significant first: the pointer's three digits, then the text's.
uint32_t digit(const ListKey& key, int d) {
  uint32_t address = flipped(d < 3 ? key.pointer : key.text);
  return address >> (kDigitBits * (d % 3)) & (kBuckets - 1);
}

}  // namespace

void sortArrivals(std::vector<ListKey>& keys) {
  if (std::is_sorted(keys.begin(), keys.end(), keyBefore)) return;
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end(), keyBefore);
    return;
  }
  std::vector<std::array<uint32_t, kBuckets>> counts(kDigits);
  for (auto& count : counts) count.fill(0);
  for (const ListKey& key : keys) {
    for (int d = 0; d < kDigits; ++d) ++counts[static_cast<size_t>(d)][digit(key, d)];
  }
  // Each pass is stable, so arrival order survives among keys equal in both addresses.
  std::vector<ListKey> other(keys.size());
  for (int d = 0; d < kDigits; ++d) {
    auto& count = counts[static_cast<size_t>(d)];
    if (std::find(count.begin(), count.end(), keys.size()) != count.end()) continue;
    uint32_t start = 0;
    for (uint32_t& c : count) {
      uint32_t n = c;
      c = start;
      start += n;
    }
    for (const ListKey& key : keys) other[count[digit(key, d)]++] = key;
    keys.swap(other);
  }
}
