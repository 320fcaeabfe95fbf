#include "dump/label_arena.h"

#include <cstring>
#include <new>
#include <utility>

uint32_t LabelArena::add(std::string_view label) {
  if (label.size() > kMaxLabel) label = label.substr(0, kMaxLabel);
  size_t needed = label.size() + 1;
  if (used_ + needed > kBlockSize) {
    // An address is 32 bits: the block number above the offset within the block.
    if (blocks_.size() >= (size_t{1} << (32 - kBlockBits)) - 1) throw std::bad_alloc();
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  at[0] = static_cast<char>(label.size());
  if (!label.empty()) std::memcpy(at + 1, label.data(), label.size());
  auto where = static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits | used_);
  used_ += needed;
  return where;
}

std::string_view LabelArena::at(uint32_t where) const {
  const char* at = blocks_[where >> kBlockBits].get() + (where & (kBlockSize - 1));
  return {at + 1, static_cast<unsigned char>(at[0])};
}

void LabelArena::clear() {
  blocks_.clear();
  used_ = kBlockSize;
}

uint32_t LabelArena::join(LabelArena&& later) {
  if (later.blocks_.empty()) return 0;
  if (blocks_.size() + later.blocks_.size() > (size_t{1} << (32 - kBlockBits)) - 1) {
    throw std::bad_alloc();
  }
  auto shift = static_cast<uint32_t>(blocks_.size() << kBlockBits);
  blocks_.reserve(blocks_.size() + later.blocks_.size());
  for (std::unique_ptr<char[]>& block : later.blocks_) blocks_.push_back(std::move(block));
  used_ = later.used_;
  later.clear();
  return shift;
}
