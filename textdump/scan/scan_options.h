// What the user of FIND_POINTERS knows of the image: each field narrows the search.
#pragma once

#include <cstdint>
#include <optional>

struct ScanOptions {
  int width = 0;                   // 0: 2, 3 and 4
  int order = 0;                   // 0: both, 1: little-endian, 2: big-endian
  std::optional<uint32_t> offset;  // the mapping's k (value = file offset + k)
  uint32_t begin = 0;              // texts and pointers lie in [begin, end)
  uint32_t end = UINT32_MAX;
  int32_t minLength = 3;                 // codes of a text that no pointer names
  std::optional<uint32_t> tableAddress;  // the exact mode: only this table
  std::optional<uint32_t> count;         // its entries; none: up to the first that lands on no text
};
