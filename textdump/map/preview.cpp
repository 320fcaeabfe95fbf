#include "map/preview.h"

#include "text/code_output.h"
#include "text/extract.h"

std::string previewText(std::span<const uint8_t> image, const CharTable& table, int32_t address,
                        int maxCodes) {
  std::string shown;
  if (address < 0) return shown;
  auto i = static_cast<size_t>(address);
  for (int codes = 0; codes < maxCodes && i < image.size() && image[i] != 0x00; ++codes) {
    uint8_t b = image[i];
    if (isLeadByte(b) && i + 1 < image.size()) {
      auto code = static_cast<uint16_t>(b << 8 | image[i + 1]);
      if (table.has(code)) {
        shown += table.text(code);
        i += 2;
        continue;
      }
      if (passesRaw(code)) {
        shown.append(reinterpret_cast<const char*>(&image[i]), 2);
        i += 2;
        continue;
      }
    }
    if (table.has(b)) {
      shown += table.text(b);
    } else {
      static constexpr char kDigits[] = "0123456789ABCDEF";
      shown += "<$";
      shown += kDigits[b >> 4];
      shown += kDigits[b & 0xF];
      shown += '>';
    }
    ++i;
  }
  return shown;
}
