// The text-like guess of the map: texts the detector of scan/ finds that would stand as
// texts with no pointer to them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/work_pool.h"
#include "text/char_table.h"

struct ByteRange {
  int32_t begin = 0;
  int32_t end = 0;  // past the last byte

  bool operator==(const ByteRange&) const = default;
};

// Ascending and apart. With a pool, the banks are looked through side by side (a text
// that runs over the end of a bank is then not found). Given covered (a byte per address of
// the image, nonzero where the run read a text), only the stretches between the texts read
// are looked through: the map keeps no guess over bytes a text took, and most of an image
// dumped well is such bytes.
std::vector<ByteRange> findTextLike(std::span<const uint8_t> image, const CharTable& table,
                                    WorkPool* pool = nullptr, const uint8_t* covered = nullptr);
