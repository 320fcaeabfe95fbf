// The labels of a pointer list, packed one after another: a label costs its length and
// one byte, not a fixed slot (an empty label too, so that finding one needs no test).
// Blocks never move, so adding a label copies no other.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

  // Memory that no longer serves its first use, lent to arenas for their blocks before
  // they ask for fresh ones: memory in use already costs no faults. Several arenas on
  // several threads may draw on one loan; it lives as long as an arena holds a block.
  class Loan {
   public:
    Loan(std::shared_ptr<void> owner, char* memory, size_t bytes)
        : owner_(std::move(owner)), memory_(memory), blocks_(bytes / kBlockSize) {}

   private:
    friend class LabelArena;
    char* take();

    std::shared_ptr<void> owner_;
    char* memory_;
    size_t blocks_;
    std::atomic<size_t> taken_{0};
  };

  // Stores label (cut to kMaxLabel) and returns where it lives.
  uint32_t add(std::string_view label);
  std::string_view at(uint32_t where) const;
  // Asks the processor to fetch a label that will soon be read.
  void prefetch(uint32_t where) const {
    prefetchBytes(blocks_[where >> kBlockBits] + (where & (kBlockSize - 1)));
  }
  void clear();
  // Blocks from then on come from loan while it has any.
  void borrowFrom(const std::shared_ptr<Loan>& loan) { loan_ = loan; }
  // Moves the blocks of later behind these and returns what to add to each address that
  // later gave out. Labels added from then on follow those of later.
  uint32_t join(LabelArena&& later);

 private:
  static constexpr uint32_t kBlockBits = 16;
  static constexpr size_t kBlockSize = size_t{1} << kBlockBits;

  std::vector<char*> blocks_;
  std::vector<std::unique_ptr<char[]>> owned_;  // the blocks not borrowed
  std::vector<std::shared_ptr<Loan>> loans_;    // the loans that blocks were borrowed from
  std::shared_ptr<Loan> loan_;
  size_t used_ = kBlockSize;  // bytes used in the last block; full when there is none
};
