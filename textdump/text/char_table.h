// The character table: a text of at most 39 bytes for each 16-bit code, found by
// indexing alone. A one-byte code b uses slot b; a two-byte code lead*256+trail.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/channels.h"

class CharTable {
 public:
  static constexpr int kSlots = 65536;
  static constexpr size_t kMaxText = 39;  // a 40-byte slot with its terminating zero
  static constexpr size_t kSlotSize = 40;

  CharTable();
  // The slot's text; empty when the code is not in the table. The whole slot, kSlotSize
  // bytes from the text's start, may be read: a fixed copy of it costs less than a measured one.
  std::string_view text(uint16_t code) const {
    return {&texts_[static_cast<size_t>(code) * kSlotSize], lengths_[code]};
  }
  bool has(uint16_t code) const { return lengths_[code] != 0; }
  // Stores text (cut at its first NUL and to kMaxText bytes); an empty text empties the slot.
  void set(uint16_t code, std::string_view text);
  void clear();

 private:
  std::unique_ptr<char[]> texts_;
  std::unique_ptr<uint8_t[]> lengths_;
};

// What loading made of one line of a table file: an entry stored (cut to kMaxText bytes,
// or emptying its slot), or a line that changes nothing, and why.
enum class TableLine { kStored, kCut, kEmptied, kNotAnEntry, kNoEqualsSign, kNotHex, kNoSlot };
// Told of every line read: the line (without its LF), what was made of it and its key.
using TableLineSeen = std::function<void(std::string_view line, TableLine fate, uint32_t key)>;

// Replaces the table with the entries of the table file at path. A file that cannot be
// opened is reported on the console, makes the exit status -1 and keeps the old table.
enum class TableLoad { kLoaded, kNotFound, kIsListing, kUnreadable };
// kNotFound is reported here; kIsListing (the file that the open listing replaces, left
// unread) and kUnreadable (a read failed part-way) are the caller's to stop on.
TableLoad loadTable(CharTable& table, const std::string& path, Channels& io,
                    const TableLineSeen& seen = nullptr);
