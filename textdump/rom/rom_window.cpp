#include "rom/rom_window.h"

#include <algorithm>
#include <cstring>

#include "rom/byte_marker.h"

namespace {

// The bytes that a read from offset finds, at most kCapacity; 0 when unknown. The file is
// left at offset.
size_t bytesToRead(std::FILE* file, long offset) {
  if (std::fseek(file, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(file);
  if (std::fseek(file, offset, SEEK_SET) != 0 || end <= offset) return 0;
  return static_cast<size_t>(std::min<long>(end - offset, RomWindow::kCapacity));
}

}  // namespace

// Not zeroed: only loaded bytes are read, and zeroing would page-fault in 4 MiB that a
// short run never reads.
RomWindow::RomWindow(Channels& io)
    : io_(io),
      owned_(static_cast<uint8_t*>(allocateOnHugePages(kCapacity))),
      image_(owned_.get()) {}

RomWindow::RomWindow(const RomWindow& image, Channels& io)
    : io_(io), image_(image.image_), loadedCount_(image.loadedCount_) {}

// The read of a 4 MiB image into small pages took 4.3 ms (the median of 10 runs), into two
// huge pages 0.9 ms. Only the whole huge pages that the read fills are asked for: a 6-byte
// image would otherwise have 2 MiB zeroed, and so would loadBytes' few bytes of a test.
bool RomWindow::load(std::FILE* file, long offset) {
  loadedCount_ = 0;
  seek(0);
  // A file that cannot seek loads nothing.
  if (std::fseek(file, offset, SEEK_SET) != 0) return true;
  preferHugePages(image_, bytesToRead(file, offset));
  loadedCount_ = static_cast<int32_t>(std::fread(image_, 1, kCapacity, file));
  return std::ferror(file) == 0;
}

void RomWindow::loadBytes(std::string_view bytes) {
  size_t count = std::min(bytes.size(), static_cast<size_t>(kCapacity));
  if (count > 0) std::memcpy(image_, bytes.data(), count);
  loadedCount_ = static_cast<int32_t>(count);
  seek(0);
}

void RomWindow::seek(int32_t address) {
  uint32_t bits = static_cast<uint32_t>(address);
  pageBase_ = static_cast<int32_t>(bits & 0xFFFF0000U);
  pageOffset_ = static_cast<int32_t>(bits & 0xFFFFU);
}

uint8_t RomWindow::readBytes(int count) {
  uint8_t byte = 0xFF;
  for (int i = 0; i < count; ++i) {
    if (!tryRead(byte)) break;
  }
  return byte;
}

void RomWindow::dumpBytes(int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t byte;
    tryRead(byte);  // a byte past the data comes out as 0xFF, already reported
    writeByteMarker(io_.outText, byte);
  }
}
