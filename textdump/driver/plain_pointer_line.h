// The common shape of a pointer line in a long script, read at a glance: "RAW" or
// "RAW_LOGICAL", one blank, a hexadecimal number of up to eight digits, one blank, another
// such number, one blank and a label that ends the line (LF or CR LF). Any other line is
// left to the general reading, so that a line read either way comes out the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct PlainPointerLine {
  bool logical;  // RAW_LOGICAL, not RAW
  int32_t first;
  int32_t text;
  std::string_view label;  // where it lies in the bytes
  size_t bytes;            // the line's bytes, its line end included
};

// Reads the line at bytes[at] when it has the common shape and fits one piece of pieceSize;
// false for any other line. A NUL must follow the bytes, as in a std::string.
bool readPlainPointerLine(std::string_view bytes, size_t at, size_t pieceSize,
                          PlainPointerLine& line);
