#include "dump/label_arena.h"

#include <cstring>
#include <new>
#include <utility>

uint32_t LabelArena::add(std::string_view label) {
  if (label.size() > kMaxLabel) label = label.substr(0, kMaxLabel);
  return reserve(label.size() + 1).put(label);
}

LabelArena::Room LabelArena::reserve(size_t bytes) {
  static_assert(kMostRoom <= kBlockSize);
  if (bytes > kMostRoom) throw std::bad_alloc();
  if (blocks_.empty() || used_ + bytes > kBlockSize) {
    // An address is 32 bits: the block number above the offset within the block.
    if (blocks_.size() >= (size_t{1} << (32 - kBlockBits)) - 1) throw std::bad_alloc();
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    used_ = 0;
  }
  Room room(blocks_.back().get() + used_,
            static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits | used_));
  used_ += bytes;
  return room;
}

uint32_t LabelArena::Room::put(std::string_view label) {
  at_[0] = static_cast<char>(label.size());
  if (!label.empty()) std::memcpy(at_ + 1, label.data(), label.size());
  uint32_t where = where_;
  at_ += label.size() + 1;
  where_ += static_cast<uint32_t>(label.size() + 1);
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
