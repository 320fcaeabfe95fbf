/*
 * Walks the codes from the address to the image's end and builds the preview in the callback,
 * which picks one of four renderings for each code and ends the walk by returning false.
 */
#include "map/preview.h"

#include "map/code_walk.h"

std::string previewText(std::span<const uint8_t> image, const CharTable& table, int32_t address,
                        int maxCodes) {
  std::string shown;
  // A negative address would turn into a huge size_t in the cast below, so it gives an empty
  // preview.
  if (address < 0) return shown;
  int codes = 0;
  walkCodes(image, static_cast<size_t>(address), image.size(), table, [&](const WalkedCode& c) {
    if (c.code == 0x00 || codes++ == maxCodes) return false;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    bool control = c.code == 0x01 || c.code == 0x09 || c.code == 0x0A || c.code == 0x0D;
    if (!c.known && control) {
      shown += "<CODE ";  // as the listing shows it
      shown += kDigits[c.code >> 4];
      shown += kDigits[c.code & 0xF];
      shown += '>';
    } else if (!c.known) {
      // An unknown two-byte code gets a marker for each byte: 12 34 becomes "<$12><$34>".
      for (size_t i = c.at; i < c.at + (c.length == 2 ? 2 : 1); ++i) {
        shown += "<$";
        shown += kDigits[image[i] >> 4];
        shown += kDigits[image[i] & 0xF];
        shown += '>';
      }
    } else if (table.has(c.code)) {
      shown += table.text(c.code);
    } else {
      shown.append(reinterpret_cast<const char*>(&image[c.at]), 2);  // passes raw
    }
    return true;
  });
  return shown;
}
