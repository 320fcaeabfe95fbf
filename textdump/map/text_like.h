// Where bytes read as text through the table: a guess, for what no pointer reached.
// The one detector of text-like bytes; the coverage map draws what it finds.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text/char_table.h"

struct ByteRange {
  int32_t begin = 0;
  int32_t end = 0;  // past the last byte

  bool operator==(const ByteRange&) const = default;
};

// Runs of at least kMinCodes codes the table knows (or two-byte codes that pass raw), each
// run closed by a 0x00 byte, which it includes; ascending, none overlapping.
constexpr int kMinCodes = 3;
std::vector<ByteRange> findTextLike(std::span<const uint8_t> image, const CharTable& table);
