// The first characters of a text as the listing would show them, for the map's hover.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "text/char_table.h"

// Decodes up to maxCodes codes from address on: the table's text of each, a two-byte code
// that passes raw as its two bytes, any other byte as "<$XX>"; stops at 0x00 (not shown)
// and at the image's end. The bytes are in the table's own encoding.
std::string previewText(std::span<const uint8_t> image, const CharTable& table, int32_t address,
                        int maxCodes);
