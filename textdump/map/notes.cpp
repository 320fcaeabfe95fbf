#include "map/notes.h"

#include <algorithm>

namespace {

bool byBegin(const MapNote& a, const MapNote& b) {
  return a.begin < b.begin;
}

// The first note of each pixel, in address order, then every k-th so that at most `most`
// stay.
void keepFirstPerPixel(std::vector<MapNote>& notes, int32_t bytesPerPixel, size_t most,
                       std::vector<MapNote>& kept) {
  // The notes of one pass come in address order already.
  if (!std::is_sorted(notes.begin(), notes.end(), byBegin)) {
    std::stable_sort(notes.begin(), notes.end(), byBegin);
  }
  std::vector<MapNote> first;
  first.reserve(notes.size());
  int64_t lastPixel = -1;
  for (const MapNote& n : notes) {
    int64_t pixel = n.begin / bytesPerPixel;
    if (pixel == lastPixel) continue;
    lastPixel = pixel;
    first.push_back(n);
  }
  size_t step =
      std::max<size_t>(1, most == 0 ? first.size() + 1 : (first.size() + most - 1) / most);
  for (size_t i = 0; i < first.size(); i += step) kept.push_back(first[i]);
}

}  // namespace

std::vector<MapNote> pickNotes(const PassRecord& record, const CoverageMap& coverage,
                               int32_t bytesPerPixel, size_t maxNotes) {
  auto imageSize = static_cast<int32_t>(coverage.byteKind.size());
  std::vector<MapNote> spans;
  size_t texts = record.notes.spans.size();
  for (const auto& run : record.notes.textRuns) texts += run.size();
  spans.reserve(texts);
  for (const auto& run : record.notes.textRuns) {
    for (const TextNote& t : run) {
      if (t.begin >= imageSize) continue;
      spans.push_back(
          {t.begin, std::max(t.end, t.begin + 1), Coverage::kListed, t.labelText(), t.begin});
    }
  }
  for (const RecordedSpan& s : record.notes.spans) {
    if (s.begin < 0 || s.begin >= imageSize) continue;
    bool code = s.kind == SpanKind::kCodeBlock;
    spans.push_back({s.begin, std::max(s.end, s.begin + 1),
                     code ? Coverage::kCode : Coverage::kMissed, "", s.begin});
  }
  std::vector<MapNote> pointers;
  pointers.reserve(coverage.pointerNotes.size());
  for (const PointerNote& p : coverage.pointerNotes) {
    pointers.push_back({p.at, p.at + p.width, Coverage::kPointer, "", p.textAddress});
  }
  std::vector<MapNote> kept;
  keepFirstPerPixel(spans, bytesPerPixel, maxNotes / 2, kept);
  keepFirstPerPixel(pointers, bytesPerPixel, maxNotes / 2, kept);
  std::stable_sort(kept.begin(), kept.end(), byBegin);
  return kept;
}
