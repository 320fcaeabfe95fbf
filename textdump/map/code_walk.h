// The codes of a text as the extraction reads them, for the map's own reading of texts
// the pass listed: their places, and whether the table knows each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "text/char_table.h"
#include "text/code_output.h"
#include "text/extract.h"

struct WalkedCode {
  size_t at = 0;
  size_t length = 1;  // 2 for a two-byte code, 3 for 0x01 with its two parameter bytes
  uint16_t code = 0;
  bool known = false;  // in the table, or a two-byte code that passes raw
};

// Calls visit(WalkedCode) for each code from `from` until `end`, a 0x00 (visited, then
// the walk ends) or visit returning false.
template <class Visit>
void walkCodes(std::span<const uint8_t> image, size_t from, size_t end, const CharTable& table,
               Visit visit) {
  end = end < image.size() ? end : image.size();
  for (size_t i = from; i < end;) {
    uint8_t b = image[i];
    WalkedCode c{i, 1, b, table.has(b)};
    if (isLeadByte(b) && i + 1 < end) {
      c.code = static_cast<uint16_t>(b << 8 | image[i + 1]);
      c.length = 2;
      c.known = table.has(c.code) || passesRaw(c.code);
    } else if (b == 0x01) {
      c.length = 3;
    }
    if (!visit(c) || b == 0x00) return;
    i += c.length;
  }
}
