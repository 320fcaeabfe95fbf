// The reads that several kinds share.
#include <cstring>

#include "image_format.h"

namespace {

// Kept for the life of the process, so that its pages are had only once; one conversion
// runs at a time. A full 2HD image of every kind fits, the largest being an r0 NFD of
// 1,329,680 bytes.
unsigned char heldStore[kHeldLimit];

}  // namespace

bool readExactly(PortFile source, void* buffer, std::uint32_t size) {
  std::uint32_t delivered = 0;
  return portRead(source, buffer, size, &delivered) && delivered == size;
}

bool holdSource(PortFile source, SourceLayout& layout) {
  layout.held = nullptr;
  layout.heldSize = 0;
  if (layout.sourceSize > kHeldLimit) return true;
  std::uint32_t delivered = 0;
  if (!portRead(source, heldStore, static_cast<std::uint32_t>(layout.sourceSize), &delivered)) {
    return false;
  }
  layout.held = heldStore;
  layout.heldSize = delivered;
  return true;
}

bool readFrom(PortFile source, const SourceLayout& layout, std::uint64_t offset, void* buffer,
              std::uint32_t size, std::uint32_t* delivered) {
  if (layout.held == nullptr) {
    *delivered = 0;
    return portSeek(source, offset) && portRead(source, buffer, size, delivered);
  }
  const std::uint64_t left = offset < layout.heldSize ? layout.heldSize - offset : 0;
  *delivered = static_cast<std::uint32_t>(left < size ? left : size);
  if (*delivered != 0) std::memcpy(buffer, layout.held + offset, *delivered);
  return true;
}

bool readAt(PortFile source, const SourceLayout& layout, std::uint64_t offset, void* buffer,
            std::uint32_t size) {
  std::uint32_t delivered = 0;
  return readFrom(source, layout, offset, buffer, size, &delivered) && delivered == size;
}
