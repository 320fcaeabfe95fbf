// The state of the dump room: the two lists, the written-text marks, the bank ranges,
// the counters and the modes. One instance lives in the run state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "dump/pass_record.h"
#include "dump/pointer_list.h"
#include "io/work_pool.h"

// Eight flags for each address 0 to 0xFFFFFF, each flag a plane of bits made at its first
// mark: a run marks one flag, for the addresses of its texts alone. Memory comes zeroed
// from the system, so a plane costs only the pages that hold marks; clear() empties only
// those. A page of a plane is never read before its first mark: reading first would map
// the system's shared zero page, and the mark would then fault a second time to replace
// it (with a stop of every other thread of the process to drop the old mapping).
class AddressFlags {
 public:
  static constexpr int32_t kSize = 0x1000000;
  static constexpr uint8_t kWritten = 0x02;

  // Addresses outside 0 to 0xFFFFFF have no flags: tests are false, marks are dropped.
  // A test of several flags is true when any of them is set.
  bool test(int32_t address, uint8_t flags) const;
  void mark(int32_t address, uint8_t flags);
  // mark() of every address, for less: one flag at a time over all of them, and one write
  // for each run of addresses that share a word of bits. Several threads may mark at once
  // (each its own addresses, neighbours of another's or not) once the planes of the flags
  // are made: a plane that is missing is made here, which only one thread may do.
  void markEach(std::span<const int32_t> addresses, uint8_t flags);
  void makePlanes(uint8_t flags);
  void clear();
  static bool inRange(int32_t address) { return address >= 0 && address < kSize; }

 private:
  static constexpr int kAddressesPerPageBits = 15;  // 4096 bytes of bits
  static constexpr size_t kPages = size_t{kSize} >> kAddressesPerPageBits;

  struct Free {
    void operator()(uint64_t* p) const;
  };
  struct Plane {
    std::unique_ptr<uint64_t, Free> bits;
    std::array<uint64_t, kPages / 64> markedPages{};

    bool pageMarked(uint32_t page) const {
      return (markedPages[page / 64] >> (page % 64) & 1) != 0;
    }
    void make();
    void mark(uint32_t at);
    // Sets bits in a word, as a write that another thread setting others in it loses
    // nothing of.
    void markInWord(uint32_t word, uint64_t set);
  };
  std::array<Plane, 8> planes_;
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
  WorkPool* pool = nullptr;      // the run's threads; none: every step runs on the caller's thread
  PassRecord* record = nullptr;  // none unless a coverage map is asked for
};
