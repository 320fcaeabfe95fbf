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
  // Labels up to this long fit (a pointer entry holds 39 characters).
  static constexpr size_t kMaxLabel = 255;

  // Stores label (cut to kMaxLabel) and returns where it lives.
  uint32_t add(std::string_view label);
  // In the header: a pass reads every entry's label, and the call cost more than the read.
  std::string_view at(uint32_t where) const {
    const char* label = blocks_[where >> kBlockBits] + (where & (kBlockSize - 1));
    return {label + 1, static_cast<unsigned char>(label[0])};
  }
  // Room for labels stored later, perhaps on another thread, in one block: bytes is
  // what put will be given, each label's length (at most kMaxLabel) plus one. At most
  // kMostRoom bytes.
  class Room {
   public:
    Room() = default;
    // Stores label, which must fit in what is left, and returns where it lives.
    uint32_t put(std::string_view label);

   private:
    friend class LabelArena;
    Room(char* at, uint32_t where) : at_(at), where_(where) {}
    char* at_ = nullptr;
    uint32_t where_ = 0;
  };
  static constexpr size_t kMostRoom = size_t{1} << 16;
  Room reserve(size_t bytes);
  // Memory for about bytes of labels to come, taken at once: the blocks are then cut from
  // it. A block from the heap, asked for while other threads fill blocks, may wait for the
  // system to grow the heap (a call that waits for every fault of the process) and meets
  // its fresh page on the thread that asked; these blocks need neither. Kept by clear().
  void setAside(size_t bytes);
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

  // Memory given back as it was taken, whatever its size.
  struct Release {
    size_t bytes;
    void operator()(char* memory) const;
  };
  using Memory = std::unique_ptr<char[], Release>;

  char* newBlock();
  size_t setAsideBlocks() const { return aside_ ? aside_.get_deleter().bytes / kBlockSize : 0; }

  std::vector<char*> blocks_;
  std::vector<Memory> owned_;  // what blocks_ lie in, the set-aside memory apart
  Memory aside_;
  size_t nextAside_ = 0;      // the set-aside block that the next new block is
  size_t used_ = kBlockSize;  // bytes used in the last block; full when there is none
};
