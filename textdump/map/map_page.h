// The coverage map as one HTML page that needs nothing else: its styles and script are
// inline, and it loads nothing. It draws the image a row per 64 KiB bank, tells the totals
// and the banks' ranges, and on hover the bytes under the pointer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "dump/pass_record.h"
#include "io/work_pool.h"
#include "text/char_table.h"

struct MapSource {
  std::span<const uint8_t> image;
  const CharTable& table;
  const PassRecord& record;
  const std::array<int32_t, 256>& bankLow;  // the ranges the console's bank summary shows
  const std::array<int32_t, 256>& bankHigh;
  std::string_view title;    // what the page names itself by (the script's path)
  WorkPool* pool = nullptr;  // to share the work over; none: all on the caller's thread
};

// What the page can afford: a 4 MiB image of a million pointers stays near 1 MB.
struct MapLimits {
  int32_t canvasWidth = 1152;  // a short image's bytes are drawn wider, up to 8 pixels each
  size_t maxNotes = 12000;
  int previewCodes = 12;
};

// The whole page, a pixel for each granule of the record (PassRecord::noteBytes()). The
// text-like guess is found here (map/text_like.h) in what the record left untouched.
std::string mapPage(const MapSource& source, const MapLimits& limits = {});
