/*
 * Replays a scan's findings into the record as one walk: the sure tables' entries and single
 * pointers first, then the texts they name, and endPass() last. The texts wait in a list so that
 * one named twice is listed once, and the same loop keeps the banks' ranges.
 */
#include "map/draft_record.h"

#include <algorithm>
#include <vector>

void recordDraft(const ImageScan& scan, std::span<const uint8_t> image, DraftRecord& out) {
  auto size = static_cast<uint32_t>(image.size());
  out.record.prepare(static_cast<int32_t>(size));
  out.bankLow.fill(kSentinelAddress);
  out.bankHigh.fill(0);
  WalkRecorder& walk = out.record.callerWalk();
  std::vector<uint32_t> texts;
  auto point = [&](uint32_t at, uint32_t text, int width) {
    PointerEntry entry;
    entry.pointerAddress = static_cast<int32_t>(at);
    entry.textAddress = static_cast<int32_t>(text);
    entry.pointerStride = width;
    walk.pointer(entry);
    // A target past the image still counts as a pointer but lists no text.
    if (text < size) texts.push_back(text);
  };
  for (const FoundTable& table : scan.tables) {
    if (!table.sure) continue;
    Mapping mapping = table.mapping();
    for (uint32_t i = 0; i < table.count; ++i) {
      uint32_t at = table.address + i * static_cast<uint32_t>(table.form.stride);
      if (at + static_cast<uint32_t>(table.form.width) > size) break;
      uint32_t value = readValue(image, at, table.form.width, table.form.bigEndian);
      point(at, mapping.offsetOf(value), table.form.width);
    }
  }
  for (const SinglePointer& single : scan.singles) {
    if (single.sure) point(single.address, single.offset, 2);
  }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (uint32_t text : texts) {
    PointerEntry entry;
    entry.textAddress = static_cast<int32_t>(text);
    uint32_t end = terminatedEnd(image, text);
    walk.listed(entry, static_cast<int32_t>(end));
    // The low goes to the bank of the begin, the high to that of the end: 0x1FFF0-0x20004 sets
    // bankLow[1] and bankHigh[2]. An end of 0x1000000 has no bank.
    size_t low = text >> 16;
    size_t high = end >> 16;
    out.bankLow[low] = std::min(out.bankLow[low], static_cast<int32_t>(text));
    if (high < out.bankHigh.size()) {
      out.bankHigh[high] = std::max(out.bankHigh[high], static_cast<int32_t>(end));
    }
  }
  out.record.endPass();
}
