/*
 * Packs labels behind a length byte into blocks and addresses them by block number and offset. A
 * label or reservation stays within one block: when the last block has too little room, its rest
 * is left unused and a new one begins.
 */
#include "dump/label_arena.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

uint32_t LabelArena::add(std::string_view label) {
  if (label.size() > kLabelChars) label = label.substr(0, kLabelChars);
  return reserve(label.size() + 1).put(label);
}

LabelArena::Reservation LabelArena::reserve(size_t bytes) {
  static_assert(kMostReserved <= kBlockSize);
  if (bytes > kMostReserved) throw std::bad_alloc();
  if (blocks_.empty() || used_ + bytes > kBlockSize) {
    if (blocks_.size() >= kMostBlocks) throw std::bad_alloc();
    // Room in both vectors comes first, so the push_backs cannot throw and leave blocks_ and
    // owned_ out of step.
    blocks_.reserve(blocks_.size() + 1);
    owned_.reserve(owned_.size() + 1);
    owned_.push_back(std::make_unique_for_overwrite<char[]>(kBlockSize));
    blocks_.push_back(owned_.back().get());
    used_ = 0;
  }
  // Offset 5 in the third block gives 2 << 16 | 5, which is 0x20005.
  Reservation reserved(blocks_.back() + used_,
                       static_cast<uint32_t>((blocks_.size() - 1) << kBlockBits | used_));
  used_ += bytes;
  return reserved;
}

uint32_t LabelArena::Reservation::put(std::string_view label) {
  at_[0] = static_cast<char>(label.size());
  // An empty view may hold a null pointer, which memcpy must not be given.
  if (!label.empty()) std::memcpy(at_ + 1, label.data(), label.size());
  uint32_t where = where_;
  at_ += label.size() + 1;
  where_ += static_cast<uint32_t>(label.size() + 1);
  return where;
}

void LabelArena::clear() {
  blocks_.clear();
  owned_.clear();
  used_ = kBlockSize;
}

uint32_t LabelArena::join(LabelArena&& later) {
  if (later.blocks_.empty()) return 0;
  if (blocks_.size() + later.blocks_.size() > kMostBlocks) throw std::bad_alloc();
  // With three blocks here the shift is 0x30000, so later's address 0x10004 becomes 0x40004.
  auto shift = static_cast<uint32_t>(blocks_.size() << kBlockBits);
  blocks_.reserve(blocks_.size() + later.blocks_.size());
  owned_.reserve(owned_.size() + later.owned_.size());
  blocks_.insert(blocks_.end(), later.blocks_.begin(), later.blocks_.end());
  for (auto& memory : later.owned_) owned_.push_back(std::move(memory));
  // The labels added from now on follow later's, in its last block.
  used_ = later.used_;
  later.clear();
  return shift;
}
