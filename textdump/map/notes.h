// The places the map's hover tells more of: texts, code blocks, missed texts and
// pointers, at most one of each sort per pixel and at most a fixed count in all, so that
// the page of a million pointers stays small.
#pragma once

#include <cstdint>
#include <vector>

#include "dump/pass_record.h"
#include "map/coverage.h"

struct MapNote {
  int32_t begin = 0;
  int32_t end = 0;
  Coverage kind = Coverage::kListed;
  uint32_t pointer = RecordedSpan::kNoPointer;  // index in the record's pointers: the label
  int32_t textAddress = 0;                      // where the hover's characters are read
};

// Ascending by begin. Of the spans and of the pointers, each gets at most maxNotes / 2,
// taken evenly over the image when there are more.
std::vector<MapNote> pickNotes(const PassRecord& record, int32_t bytesPerPixel, size_t maxNotes);
