#include "map/text_like.h"

#include "text/code_output.h"
#include "text/extract.h"

namespace {

// The bytes the code at i takes when the table knows it (or it passes raw); 0 otherwise.
size_t knownCodeLength(std::span<const uint8_t> image, size_t i, const CharTable& table) {
  uint8_t b = image[i];
  if (isLeadByte(b) && i + 1 < image.size()) {
    auto code = static_cast<uint16_t>(b << 8 | image[i + 1]);
    if (table.has(code) || passesRaw(code)) return 2;
  }
  return table.has(b) ? 1 : 0;
}

}  // namespace

std::vector<ByteRange> findTextLike(std::span<const uint8_t> image, const CharTable& table) {
  std::vector<ByteRange> found;
  size_t start = 0;
  int codes = 0;
  for (size_t i = 0; i < image.size();) {
    if (image[i] == 0x00) {
      if (codes >= kMinCodes) {
        found.push_back({static_cast<int32_t>(start), static_cast<int32_t>(i + 1)});
      }
      ++i;
      start = i;
      codes = 0;
      continue;
    }
    size_t length = knownCodeLength(image, i, table);
    if (length == 0) {
      ++i;
      start = i;
      codes = 0;
      continue;
    }
    ++codes;
    i += length;
  }
  return found;
}
