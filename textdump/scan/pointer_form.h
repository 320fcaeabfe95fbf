// How a pointer is stored: its width, its byte order and the distance from one entry of a
// table to the next, and the mapping that turns its value into a file offset.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct PointerForm {
  int width = 2;  // bytes: 2, 3 or 4
  bool bigEndian = false;
  int stride = 2;  // bytes from one entry to the next, at least the width
};

inline bool operator==(const PointerForm& a, const PointerForm& b) {
  return a.width == b.width && a.bigEndian == b.bigEndian && a.stride == b.stride;
}

// value = file offset + k, in 32-bit arithmetic: a 16-bit near pointer of a segment, an
// absolute address of a program loaded at k, or a linear address space that starts at k.
struct Mapping {
  int width = 2;
  bool bigEndian = false;
  uint32_t k = 0;
  uint32_t offsetOf(uint32_t value) const { return value - k; }
};

inline bool operator==(const Mapping& a, const Mapping& b) {
  return a.width == b.width && a.bigEndian == b.bigEndian && a.k == b.k;
}

// The value of width bytes at image[at]; the caller keeps at + width within the image.
inline uint32_t readValue(std::span<const uint8_t> image, uint32_t at, int width, bool bigEndian) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    uint32_t byte = image[at + (bigEndian ? i : width - 1 - i)];
    value = value << 8 | byte;
  }
  return value;
}

// Every form a table may take, narrowed to a width and a byte order when given (0: any;
// order 0 any, 1 little-endian, 2 big-endian).
std::vector<PointerForm> pointerForms(int width, int order);
