// The marks of the text addresses a run has written, one bit for each address 0 to
// 0xFFFFFF: a text is written once per run, its later pointers reported as duplicates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

// Zeroed pages from calloc: only pages that hold marks cost memory or a clear(). No page is
// read before its first mark, which would map the zero page and fault a second time.
class WrittenMarks {
 public:
  static constexpr int32_t kSize = 0x1000000;

  // Addresses outside 0 to 0xFFFFFF have no mark: tests are false, marks are dropped.
  bool test(int32_t address) const;
  void mark(int32_t address);
  // mark() of every address, one write for each run of addresses that share a word. Several
  // threads may mark at once (neighbouring addresses or not) once make() has run.
  void markEach(std::span<const int32_t> addresses);
  // Allocates the bits, if not done yet: only one thread may.
  void make();
  void clear();
  static bool inRange(int32_t address) { return address >= 0 && address < kSize; }

 private:
  static constexpr int kAddressesPerPageBits = 15;  // 4096 bytes of bits
  static constexpr size_t kPages = size_t{kSize} >> kAddressesPerPageBits;

  struct Free {
    void operator()(uint64_t* p) const;
  };

  bool pageMarked(uint32_t page) const { return (markedPages_[page / 64] >> (page % 64) & 1) != 0; }
  // Sets bits of a word; another thread setting other bits of it at once loses none.
  void markInWord(uint32_t word, uint64_t set);

  std::unique_ptr<uint64_t, Free> bits_;
  std::array<uint64_t, kPages / 64> markedPages_{};
};
