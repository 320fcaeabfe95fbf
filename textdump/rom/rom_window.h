// The in-memory copy of the image: up to 4 MiB read once per load, then read byte by
// byte, each byte with one bound test.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "io/channels.h"
#include "io/page_memory.h"

class WorkPool;

class RomWindow {
 public:
  static constexpr int32_t kCapacity = 0x400000;  // bytes of an image at most

  // An image with nothing loaded; a failed read makes io's exit status -1.
  explicit RomWindow(Channels& io);
  // A view of image's bytes with its own read position and channels, for another thread;
  // image outlives it and is not loaded meanwhile. A view is never loaded.
  RomWindow(const RomWindow& image, Channels& io);

  // Reads up to kCapacity bytes of file from offset on, as one read would; the read
  // position goes to address 0. A short or empty image simply loads less; false when a read
  // failed (not the file's end).
  [[nodiscard]] bool load(std::FILE* file, long offset);
  // Transitional, for a caller that still hands in the run's pool: load(file, offset).
  [[nodiscard]] bool load(std::FILE* file, long offset, WorkPool*) { return load(file, offset); }
  // The same from bytes in memory (tests, fuzzers); at most kCapacity are taken.
  void loadBytes(std::string_view bytes);

  // Splits address into pageBase (low 16 bits cleared) and pageOffset. No bound test.
  void seek(int32_t address);
  // The read position, pageBase + pageOffset (32-bit wrap-around).
  int32_t currentAddress() const {
    return static_cast<int32_t>(static_cast<uint32_t>(pageBase_) +
                                static_cast<uint32_t>(pageOffset_));
  }
  // The read position as it stands (page base and offset alike), for moveTo().
  struct Position {
    int32_t pageBase = 0;
    int32_t pageOffset = 0;
  };
  Position position() const { return {pageBase_, pageOffset_}; }
  // Puts the read position back where position() found it.
  void moveTo(Position position) {
    pageBase_ = position.pageBase;
    pageOffset_ = position.pageOffset;
  }
  // Reads count bytes (at least 1) and returns the last. A read outside the loaded data
  // returns 0xFF at once without advancing and makes the exit status -1.
  uint8_t readBytes(int count);
  // Reads one byte as readBytes(1) does, and tells whether it lay in the loaded data
  // (on failure byte is 0xFF, the exit status is -1 and the position stays).
  bool tryRead(uint8_t& byte) {
    // Unsigned, so that a negative address fails the same single test as one past the end.
    auto position = static_cast<uint32_t>(currentAddress());
    if (position >= static_cast<uint32_t>(loadedCount_)) {
      io_.fail();
      byte = 0xFF;
      return false;
    }
    byte = image_[position];
    ++pageOffset_;
    return true;
  }
  // The loaded bytes from the read position on (none when it lies outside them), for a
  // reader that reads them itself and then calls moveOn().
  std::span<const uint8_t> bytesAhead() const {
    auto position = static_cast<uint32_t>(currentAddress());
    if (position >= static_cast<uint32_t>(loadedCount_)) return {};
    return {image_ + position, static_cast<size_t>(static_cast<uint32_t>(loadedCount_) - position)};
  }
  // Advances the read position by count bytes. No bound test.
  void moveOn(int32_t count) { pageOffset_ += count; }
  // Takes count bytes and writes each to the output text as "<$XX>". A byte outside the
  // loaded data is written as <$FF>, makes the exit status -1 and does not advance.
  void dumpBytes(int count);

  // Bytes loaded.
  int32_t loadedCount() const { return loadedCount_; }
  int32_t pageBase() const { return pageBase_; }
  int32_t pageOffset() const { return pageOffset_; }

 private:
  Channels& io_;
  std::unique_ptr<uint8_t[], FreeHugePages> owned_;  // none in a view
  uint8_t* image_;
  int32_t loadedCount_ = 0;
  int32_t pageBase_ = 0;
  int32_t pageOffset_ = 0;
};
