#include "dump/pointer_list.h"

void PointerList::insertByText(const PointerEntry& entry) {
  entries_.emplace(std::pair{entry.textAddress, entry.pointerAddress}, entry);
}
