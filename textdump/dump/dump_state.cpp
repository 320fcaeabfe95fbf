/*
 * Keeps eight planes of bits over the address range, with memory that is allocated whole but
 * touched page by page. Single marks and batches both record the touched page in markedPages, and
 * test() and clear() look there before they go near the bits. mark() uses plain stores and
 * markEach() atomic ones, so the two must not run on one plane at the same time.
 */
#include "dump/dump_state.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// The planes come from calloc, so free is the matching release.
void AddressFlags::Free::operator()(uint64_t* p) const {
  std::free(p);
}

bool AddressFlags::test(int32_t address, uint8_t flags) const {
  if (!inRange(address)) return false;
  auto at = static_cast<uint32_t>(address);
  for (int flag = 0; flag < 8; ++flag) {
    const Plane& plane = planes_[static_cast<size_t>(flag)];
    // The page check also guards the pointer: a plane without marks may have no bits yet. Address
    // 0x12345 lies in page 2, word 1165, bit 5.
    if ((flags >> flag & 1) == 0 || !plane.pageMarked(at >> kAddressesPerPageBits)) continue;
    if ((plane.bits.get()[at / 64] >> (at % 64) & 1) != 0) return true;
  }
  return false;
}

void AddressFlags::mark(int32_t address, uint8_t flags) {
  if (!inRange(address)) return;
  auto at = static_cast<uint32_t>(address);
  for (int flag = 0; flag < 8; ++flag) {
    if ((flags >> flag & 1) != 0) planes_[static_cast<size_t>(flag)].mark(at);
  }
}

void AddressFlags::markEach(std::span<const int32_t> addresses, uint8_t flags) {
  // No address gives this word number: the highest is 0xFFFFFF / 64 = 262143.
  constexpr uint32_t kNoWord = UINT32_MAX;
  for (int flag = 0; flag < 8; ++flag) {
    if ((flags >> flag & 1) == 0) continue;
    Plane& plane = planes_[static_cast<size_t>(flag)];
    plane.make();
    uint32_t word = kNoWord;
    uint64_t set = 0;
    for (int32_t address : addresses) {
      if (!inRange(address)) continue;
      auto at = static_cast<uint32_t>(address);
      // Only neighbours in the span share a write: 3, 5, 70, 4 gives three writes, to words 0, 1
      // and 0 again. The order costs time but no marks, since each write is an OR.
      if (at / 64 != word) {
        if (word != kNoWord) plane.markInWord(word, set);
        word = at / 64;
        set = 0;
      }
      set |= uint64_t{1} << (at % 64);
    }
    // The last word has no successor to flush it; an empty span leaves nothing to write.
    if (word != kNoWord) plane.markInWord(word, set);
  }
}

void AddressFlags::makePlanes(uint8_t flags) {
  for (int flag = 0; flag < 8; ++flag) {
    if ((flags >> flag & 1) != 0) planes_[static_cast<size_t>(flag)].make();
  }
}

void AddressFlags::Plane::make() {
  if (bits != nullptr) return;
  bits.reset(static_cast<uint64_t*>(std::calloc(kSize / 64, sizeof(uint64_t))));
  if (bits == nullptr) throw std::bad_alloc();
}

// An atomic OR writes from the first: a fresh page is mapped once, as for a plain store.
void AddressFlags::Plane::markInWord(uint32_t word, uint64_t set) {
  uint32_t page = word >> (kAddressesPerPageBits - 6);
  std::atomic_ref<uint64_t> pages(markedPages[page / 64]);
  uint64_t pageBit = uint64_t{1} << (page % 64);
  // Once the page is marked, a load is enough, which spares the threads a shared write for each
  // word.
  if ((pages.load(std::memory_order_relaxed) & pageBit) == 0) {
    pages.fetch_or(pageBit, std::memory_order_relaxed);
  }
  std::atomic_ref<uint64_t>(bits.get()[word]).fetch_or(set, std::memory_order_relaxed);
}

void AddressFlags::Plane::mark(uint32_t at) {
  make();
  uint64_t& word = bits.get()[at / 64];
  uint64_t bit = uint64_t{1} << (at % 64);
  uint32_t page = at >> kAddressesPerPageBits;
  // A page's first touch is a plain store, so that the system maps a fresh page at once.
  if (!pageMarked(page)) {
    markedPages[page / 64] |= uint64_t{1} << (page % 64);
    // Assigning loses nothing, because an unmarked page is all zeros: calloc gave it so, or
    // clear() wiped it.
    word = bit;
  } else {
    word |= bit;
  }
}

void AddressFlags::clear() {
  constexpr size_t kWordsPerPage = size_t{1} << (kAddressesPerPageBits - 6);
  for (Plane& plane : planes_) {
    for (size_t page = 0; page < kPages; ++page) {
      if (!plane.pageMarked(static_cast<uint32_t>(page))) continue;
      // The plane keeps its memory. Unmarked pages are zero already, and the marks are reset after
      // the wipe that needs them.
      std::memset(plane.bits.get() + page * kWordsPerPage, 0, kWordsPerPage * sizeof(uint64_t));
    }
    plane.markedPages.fill(0);
  }
}
