// The places the map's hover tells more of: texts, code blocks, missed texts and
// pointers, at most one of each sort per pixel and at most a fixed count in all, so that
// the page of a million pointers stays small.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "dump/pass_record.h"
#include "map/coverage.h"

struct MapNote {
  int32_t begin = 0;
  int32_t end = 0;
  Coverage kind = Coverage::kListed;
  std::string_view label;   // in the record's notes
  int32_t textAddress = 0;  // where the hover's characters are read
};

// Ascending by begin, within the image's imageSize bytes. Texts, code blocks and missed
// texts get at most maxNotes / 2, pointers as many, taken evenly over the image when
// there are more.
std::vector<MapNote> pickNotes(const PassRecord& record, const CoverageMap& coverage,
                               int32_t bytesPerPixel, size_t maxNotes);
