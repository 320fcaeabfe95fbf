// The state of the dump room: the two lists, the written-text marks, the bank ranges,
// the counters and the modes. One instance lives in the run state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dump/pointer_list.h"

// One flag byte per address 0 to 0xFFFFFF. Memory comes zeroed from the system, so a
// fresh process does not pay for a 16 MiB fill; clear() fills only after a mark was made.
// A page of flags is never read before its first mark: reading first would map the
// system's shared zero page, and the mark would then fault a second time to replace it
// (with a stop of every other thread of the process to drop the old mapping).
class AddressFlags {
 public:
  static constexpr int32_t kSize = 0x1000000;
  static constexpr uint8_t kWritten = 0x02;

  AddressFlags();
  // Addresses outside 0 to 0xFFFFFF have no flags: tests are false, marks are dropped.
  bool test(int32_t address, uint8_t bit) const {
    return inRange(address) && pageMarked(address) && (flags_.get()[address] & bit) != 0;
  }
  void mark(int32_t address, uint8_t bit);
  void clear();
  static bool inRange(int32_t address) { return address >= 0 && address < kSize; }

 private:
  static constexpr int kPageBits = 12;
  bool pageMarked(int32_t address) const {
    auto page = static_cast<uint32_t>(address) >> kPageBits;
    return (markedPages_[page / 64] >> (page % 64) & 1) != 0;
  }

  struct Free {
    void operator()(uint8_t* p) const;
  };
  std::unique_ptr<uint8_t, Free> flags_;
  bool touched_ = false;
  std::array<uint64_t, (kSize >> kPageBits) / 64> markedPages_{};
};

struct DumpState {
  PointerList textList;
  PointerList rewindList;
  AddressFlags addressFlags;
  std::array<int32_t, 256> bankLow{};   // lowest text start seen in each 64 KiB bank
  std::array<int32_t, 256> bankHigh{};  // highest text end seen in each bank
  int32_t textNumber = 0;
  int32_t pendingTexts = 0;
  int32_t embWriteNumber = 0;
  int32_t dumpMode = 0;  // 0 terminated texts, 1 fixed-length texts, other: no text read
  int32_t fixedString = 0;
  int32_t warnString = 0;
};
