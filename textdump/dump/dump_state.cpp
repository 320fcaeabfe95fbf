#include "dump/dump_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

void AddressFlags::Free::operator()(uint64_t* p) const {
  std::free(p);
}

bool AddressFlags::test(int32_t address, uint8_t flags) const {
  if (!inRange(address)) return false;
  auto at = static_cast<uint32_t>(address);
  for (int flag = 0; flag < 8; ++flag) {
    const Plane& plane = planes_[static_cast<size_t>(flag)];
    if ((flags >> flag & 1) == 0 || !plane.pageMarked(at >> kAddressesPerPageBits)) continue;
    if ((plane.bits.get()[at / 64] >> (at % 64) & 1) != 0) return true;
  }
  return false;
}

void AddressFlags::mark(int32_t address, uint8_t flags) {
  if (!inRange(address)) return;
  auto at = static_cast<uint32_t>(address);
  for (int flag = 0; flag < 8; ++flag) {
    if ((flags >> flag & 1) == 0) continue;
    Plane& plane = planes_[static_cast<size_t>(flag)];
    if (plane.bits == nullptr) {
      plane.bits.reset(static_cast<uint64_t*>(std::calloc(kSize / 64, sizeof(uint64_t))));
      if (plane.bits == nullptr) throw std::bad_alloc();
    }
    uint64_t& word = plane.bits.get()[at / 64];
    uint64_t bit = uint64_t{1} << (at % 64);
    uint32_t page = at >> kAddressesPerPageBits;
    // A page's first touch is a plain store, so that the system maps a fresh page at once.
    if (!plane.pageMarked(page)) {
      plane.markedPages[page / 64] |= uint64_t{1} << (page % 64);
      word = bit;
    } else {
      word |= bit;
    }
  }
}

void AddressFlags::clear() {
  constexpr size_t kWordsPerPage = size_t{1} << (kAddressesPerPageBits - 6);
  for (Plane& plane : planes_) {
    for (size_t page = 0; page < kPages; ++page) {
      if (!plane.pageMarked(static_cast<uint32_t>(page))) continue;
      std::memset(plane.bits.get() + page * kWordsPerPage, 0, kWordsPerPage * sizeof(uint64_t));
    }
    plane.markedPages.fill(0);
  }
}
