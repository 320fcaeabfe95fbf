// The marked form of a raw byte, "<$XX>", written wherever a byte has no readable form.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/sink.h"

inline void writeByteMarker(Sink& sink, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const char marker[5] = {'<', '$', kDigits[byte >> 4], kDigits[byte & 0xF], '>'};
  sink.put(std::string_view(marker, sizeof marker));
}
