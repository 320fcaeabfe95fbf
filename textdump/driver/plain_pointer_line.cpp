#include "driver/plain_pointer_line.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101u;
constexpr uint64_t kTopBits = 0x8080808080808080u;

// The bytes that end a label: the white space of C and NUL, which ends a line.
constexpr std::array<bool, 256> kEndsLabel = [] {
  std::array<bool, 256> ends{};
  for (unsigned char c : {'\0', ' ', '\t', '\n', '\v', '\f', '\r'}) ends[c] = true;
  return ends;
}();

// The eight bytes from at, the first in the lowest byte.
uint64_t eightBytes(const char* at) {
  uint64_t bytes = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, at, sizeof bytes);
  } else {
    for (int i = 0; i < 8; ++i) bytes |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
  }
  return bytes;
}

// The top bit of every byte of the word that lies in lowest..highest; each byte below 0x80.
uint64_t bytesWithin(uint64_t word, uint64_t lowest, uint64_t highest) {
  uint64_t notBelow = word + (0x80 - lowest) * kEachByte;
  uint64_t above = word + (0x7F - highest) * kEachByte;
  return notBelow & ~above & kTopBits;
}

// A hexadecimal number of one to eight digits at at, followed by a blank: its value and digit
// count, 0 when it has none, more than eight or no blank. Reads at[0..8] branch-free (SWAR).
size_t hexNumber(const char* at, uint32_t& value) {
  uint64_t bytes = eightBytes(at);
  uint64_t low = bytes & ~kTopBits;
  uint64_t digits = bytesWithin(low, '0', '9');
  uint64_t letters = bytesWithin(low | 0x20 * kEachByte, 'a', 'f');
  uint64_t notHex = ~((digits | letters) & ~bytes) & kTopBits;
  auto count = static_cast<size_t>(std::countr_zero(notHex)) / 8;
  // The byte behind the digits, from a second load that does not wait for the count.
  if (count == 0 || static_cast<uint8_t>(eightBytes(at + 1) >> (8 * (count - 1))) != ' ') {
    return 0;
  }
  // The digits' values, the first one's in the top byte, the others' in turn below it;
  // then each pair of neighbours packed into one, and those pairs, and theirs.
  uint64_t values = (bytes & 0x0F * kEachByte) + (letters >> 7) * 9;
  values <<= 8 * (8 - count);
  values = (values << 4 | values >> 8) & 0x00FF00FF00FF00FFu;
  values = (values << 8 | values >> 16) & 0x0000FFFF0000FFFFu;
  values = (values << 16 | values >> 32) & 0x00000000FFFFFFFFu;
  value = static_cast<uint32_t>(values);
  return count;
}

// The first byte from at on that ends a label; a std::string's NUL at the latest.
const char* labelEnd(const char* at) {
  while (!kEndsLabel[static_cast<unsigned char>(*at)]) ++at;
  return at;
}

}  // namespace

bool readPlainPointerLine(std::string_view bytes, size_t at, size_t pieceSize,
                          PlainPointerLine& line) {
  constexpr std::string_view kRaw = "RAW ";
  constexpr std::string_view kRawLogical = "RAW_LOGICAL ";
  // Space for the longer word and both numbers read whole, without a look at the end.
  constexpr size_t kNumberLookAhead = 9;
  constexpr size_t kLookAhead = kRawLogical.size() + kNumberLookAhead + kNumberLookAhead;
  if (bytes.size() - at < kLookAhead) return false;
  const char* start = bytes.data() + at;
  const char* p = start;
  if (std::memcmp(p, kRaw.data(), kRaw.size()) == 0) {
    line.logical = false;
    p += kRaw.size();
  } else if (std::memcmp(p, kRawLogical.data(), kRawLogical.size()) == 0) {
    line.logical = true;
    p += kRawLogical.size();
  } else {
    return false;
  }
  uint32_t first = 0;
  uint32_t text = 0;
  size_t digits = hexNumber(p, first);
  if (digits == 0) return false;
  p += digits + 1;
  digits = hexNumber(p, text);
  if (digits == 0) return false;
  p += digits + 1;
  const char* end = labelEnd(p);
  const char* lineEnd = end;
  if (*lineEnd == '\r') ++lineEnd;
  if (*lineEnd != '\n') return false;
  line.bytes = static_cast<size_t>(lineEnd + 1 - start);
  // Bytes, not characters: a CR LF counts one more than the reading gives.
  if (line.bytes > pieceSize) return false;
  line.first = static_cast<int32_t>(first);
  line.text = static_cast<int32_t>(text);
  line.label = std::string_view(p, static_cast<size_t>(end - p));
  return true;
}
