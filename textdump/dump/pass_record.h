// What the dump passes of a run did with the image, kept for the coverage map while one
// is asked for: where texts and code blocks were read, which were missed, and where the
// pointers of the script lie. A pass keeps nothing of this unless handed a record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dump/pointer_entry.h"

enum class SpanKind : uint8_t { kListedText, kCodeBlock, kMissedText };

// Bytes begin to end (end past the last) that a pass read. A missed text was not read:
// its end is the read position that had already passed its begin.
struct RecordedSpan {
  static constexpr uint32_t kNoPointer = UINT32_MAX;
  int32_t begin = 0;
  int32_t end = 0;
  uint32_t firstPointer = kNoPointer;  // index in PassRecord::pointers of its first pointer
  SpanKind kind = SpanKind::kListedText;
};

struct RecordedPointer {
  int32_t pointerAddress = 0;
  int32_t textAddress = 0;
  int32_t stride = 0;    // the entry's pointerStride: the bytes one pointer takes, about
  uint32_t labelAt = 0;  // where the label starts in PassRecord::labels
  uint8_t labelLength = 0;
};

struct PassRecord {
  std::vector<RecordedSpan> spans;  // in the order the passes met them
  std::vector<RecordedPointer> pointers;
  std::string labels;

  // firstPointer: what pointer() returned for the span's first entry.
  void span(int32_t begin, int32_t end, SpanKind kind, uint32_t firstPointer) {
    spans.push_back({begin, end, firstPointer, kind});
  }
  // Keeps an entry that has a pointer (pointerAddress not kNone) and returns its index;
  // kNoPointer for one without.
  uint32_t pointer(const PointerEntry& entry) {
    if (entry.pointerAddress == kNone) return RecordedSpan::kNoPointer;
    auto index = static_cast<uint32_t>(pointers.size());
    auto at = static_cast<uint32_t>(labels.size());
    labels.append(entry.labelText());
    pointers.push_back(
        {entry.pointerAddress, entry.textAddress, entry.pointerStride, at, entry.labelLength});
    return index;
  }
  std::string_view label(const RecordedPointer& p) const {
    return std::string_view(labels).substr(p.labelAt, p.labelLength);
  }
  // Moves what other holds behind what this holds, as if one pass had met both in turn.
  void append(PassRecord& other);
  void clear();
};
