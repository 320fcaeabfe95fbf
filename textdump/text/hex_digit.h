// The value of one hexadecimal digit, for the table keys and the script's numbers alike.
#pragma once

#include <array>
#include <cstdint>

// A table, so that scanning a million numbers costs one look per character.
inline constexpr std::array<int8_t, 256> kHexDigitValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int c = '0'; c <= '9'; ++c) values[static_cast<size_t>(c)] = static_cast<int8_t>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c)
    values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'A' + 10);
  for (int c = 'a'; c <= 'f'; ++c)
    values[static_cast<size_t>(c)] = static_cast<int8_t>(c - 'a' + 10);
  return values;
}();

// 0 to 15 for 0-9, A-F and a-f; -1 for any other character.
inline int hexDigitValue(char c) {
  return kHexDigitValues[static_cast<unsigned char>(c)];
}
