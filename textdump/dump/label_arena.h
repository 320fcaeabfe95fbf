// The labels of a pointer list, packed one after another: a label costs its length and
// one byte, not a fixed slot (an empty label too, so that finding one needs no test).
// Blocks never move, so adding a label copies no other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "dump/pointer_entry.h"

// A hint only: reading memory that the processor has begun to fetch costs no wait.
inline void prefetchBytes(const void* at) {
#if defined(__GNUC__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}

class LabelArena {
 public:
  // Stores label (truncated to kLabelChars) and returns where it lives.
  uint32_t add(std::string_view label);
  // In the header: a pass reads every entry's label, and the call cost more than the read.
  std::string_view at(uint32_t where) const {
    const char* label = blocks_[where >> kBlockBits] + (where & (kBlockSize - 1));
    return {label + 1, static_cast<unsigned char>(label[0])};
  }
  // Space in one block for labels put later, perhaps on another thread: each takes its
  // length plus one byte. reserve() takes at most kMostReserved bytes.
  class Reservation {
   public:
    Reservation() = default;
    // Stores label, which must fit in what is left, and returns where it lives.
    uint32_t put(std::string_view label);

   private:
    friend class LabelArena;
    Reservation(char* at, uint32_t where) : at_(at), where_(where) {}
    char* at_ = nullptr;
    uint32_t where_ = 0;
  };
  static constexpr size_t kMostReserved = size_t{1} << 16;
  Reservation reserve(size_t bytes);
  // Asks the processor to fetch a label that will soon be read.
  void prefetch(uint32_t where) const {
    prefetchBytes(blocks_[where >> kBlockBits] + (where & (kBlockSize - 1)));
  }
  void clear();
  // Moves the blocks of later behind these and returns what to add to each address that
  // later gave out. Labels added from then on follow those of later.
  uint32_t join(LabelArena&& later);

 private:
  static constexpr uint32_t kBlockBits = 16;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;
  // A 32-bit address holds the block number above the offset in the block; the last block
  // number is never given.
  static constexpr size_t kMostBlocks = (size_t{1} << (32 - kBlockBits)) - 1;

  std::vector<char*> blocks_;
  std::vector<std::unique_ptr<char[]>> owned_;  // what blocks_ lie in
  size_t used_ = kBlockSize;  // bytes used in the last block; full when there is none
};
