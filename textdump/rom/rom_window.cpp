#include "rom/rom_window.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "io/file_open.h"
#include "io/read_at.h"
#include "rom/byte_marker.h"

// The buffer is left uninitialised: only the loaded bytes are ever read, and a fresh
// process should not pay for touching 4 MiB it may never use.
RomWindow::RomWindow(Channels& io)
    : io_(io), owned_(new uint8_t[kCapacity]), image_(owned_.get()) {}

RomWindow::RomWindow(const RomWindow& image, Channels& io)
    : io_(io), image_(image.image_), loadedCount_(image.loadedCount_) {}

namespace {

// Parts of an image read at once: the memory they land in is fresh, and its pages
// are faulted in faster on many cores than on one. A smaller image is read on the caller's
// thread: starting the pool's threads would cost a short run more than the reading.
constexpr size_t kLoadPart = size_t{1} << 18;
constexpr uint64_t kLoadOnPoolFrom = uint64_t{2} << 20;

bool worthThePool(std::FILE* file, long offset, const WorkPool* pool) {
  uint64_t size = 0;
  return pool != nullptr && pool->threads() > 1 && offset >= 0 && openFileSize(file, size) &&
         size >= static_cast<uint64_t>(offset) + kLoadOnPoolFrom;
}

}  // namespace

void RomWindow::load(std::FILE* file, long offset, WorkPool* pool) {
  loadedCount_ = 0;
  seek(0);
  // A file that cannot seek loads nothing.
  if (std::fseek(file, offset, SEEK_SET) != 0) return;
  if (!worthThePool(file, offset, pool)) {
    loadedCount_ = static_cast<int32_t>(std::fread(image_, 1, kCapacity, file));
    return;
  }
  constexpr size_t kParts = kCapacity / kLoadPart;
  std::array<size_t, kParts> got{};
  pool->run(kParts, [&](size_t part) {
    got[part] = readAt(file, static_cast<uint64_t>(offset) + part * kLoadPart,
                       reinterpret_cast<char*>(image_) + part * kLoadPart, kLoadPart);
  });
  // The image ends with the first part that came short, as a single read would end there.
  size_t loaded = 0;
  for (size_t part = 0; part < kParts; ++part) {
    loaded += got[part];
    if (got[part] < kLoadPart) break;
  }
  loadedCount_ = static_cast<int32_t>(loaded);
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
