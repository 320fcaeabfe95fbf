#include "dump/written_marks.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "io/page_memory.h"

namespace {

constexpr size_t kBytes = WrittenMarks::kSize / 8;

}  // namespace

// calloc's zeroing of 2 MiB of reused heap memory took 1.2 ms on the thread that starts a
// pass; fresh pages cost nothing until a mark falls on them.
void WrittenMarks::Free::operator()(uint64_t* p) const {
  freeZeroedPages(p, kBytes);
}

bool WrittenMarks::test(int32_t address) const {
  if (!inRange(address)) return false;
  auto at = static_cast<uint32_t>(address);
  if (!pageMarked(at >> kAddressesPerPageBits)) return false;
  return (bits_.get()[at / 64] >> (at % 64) & 1) != 0;
}

void WrittenMarks::mark(int32_t address) {
  if (!inRange(address)) return;
  make();
  auto at = static_cast<uint32_t>(address);
  uint64_t& word = bits_.get()[at / 64];
  uint64_t bit = uint64_t{1} << (at % 64);
  uint32_t page = at >> kAddressesPerPageBits;
  // A page's first touch is a store, which takes one page fault (a load first takes two).
  if (!pageMarked(page)) {
    markedPages_[page / 64] |= uint64_t{1} << (page % 64);
    word = bit;
  } else {
    word |= bit;
  }
}

void WrittenMarks::markEach(std::span<const int32_t> addresses) {
  constexpr uint32_t kNoWord = UINT32_MAX;
  make();
  uint32_t word = kNoWord;
  uint64_t set = 0;
  for (int32_t address : addresses) {
    if (!inRange(address)) continue;
    auto at = static_cast<uint32_t>(address);
    if (at / 64 != word) {
      if (word != kNoWord) markInWord(word, set);
      word = at / 64;
      set = 0;
    }
    set |= uint64_t{1} << (at % 64);
  }
  if (word != kNoWord) markInWord(word, set);
}

void WrittenMarks::make() {
  if (bits_ != nullptr) return;
  bits_.reset(static_cast<uint64_t*>(allocateZeroedPages(kBytes)));
  if (bits_ == nullptr) throw std::bad_alloc();
}

// An atomic OR is a write from the first: one page fault, as for a store.
void WrittenMarks::markInWord(uint32_t word, uint64_t set) {
  uint32_t page = word >> (kAddressesPerPageBits - 6);
  std::atomic_ref<uint64_t> pages(markedPages_[page / 64]);
  uint64_t pageBit = uint64_t{1} << (page % 64);
  if ((pages.load(std::memory_order_relaxed) & pageBit) == 0) {
    pages.fetch_or(pageBit, std::memory_order_relaxed);
  }
  std::atomic_ref<uint64_t>(bits_.get()[word]).fetch_or(set, std::memory_order_relaxed);
}

void WrittenMarks::clear() {
  constexpr size_t kWordsPerPage = size_t{1} << (kAddressesPerPageBits - 6);
  for (size_t page = 0; page < kPages; ++page) {
    if (!pageMarked(static_cast<uint32_t>(page))) continue;
    std::memset(bits_.get() + page * kWordsPerPage, 0, kWordsPerPage * sizeof(uint64_t));
  }
  markedPages_.fill(0);
}
