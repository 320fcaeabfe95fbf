#include "dump/dump_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

AddressFlags::AddressFlags() : flags_(static_cast<uint8_t*>(std::calloc(kSize, 1))) {
  if (flags_ == nullptr) throw std::bad_alloc();
}

void AddressFlags::Free::operator()(uint8_t* p) const {
  std::free(p);
}

void AddressFlags::mark(int32_t address, uint8_t bit) {
  if (!inRange(address)) return;
  touched_ = true;
  // A page's first touch is a plain store, so that the system maps a fresh page at once.
  if (!pageMarked(address)) {
    auto page = static_cast<uint32_t>(address) >> kPageBits;
    markedPages_[page / 64] |= uint64_t{1} << (page % 64);
    flags_.get()[address] = bit;
    return;
  }
  flags_.get()[address] |= bit;
}

void AddressFlags::clear() {
  if (!touched_) return;
  // Only the pages that were marked hold anything.
  for (size_t word = 0; word < markedPages_.size(); ++word) {
    for (size_t bit = 0; bit < 64; ++bit) {
      if ((markedPages_[word] >> bit & 1) == 0) continue;
      std::memset(flags_.get() + ((word * 64 + bit) << kPageBits), 0, size_t{1} << kPageBits);
    }
  }
  markedPages_.fill(0);
  touched_ = false;
}
