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
  flags_.get()[address] |= bit;
  touched_ = true;
}

void AddressFlags::clear() {
  if (!touched_) return;
  std::memset(flags_.get(), 0, kSize);
  touched_ = false;
}
