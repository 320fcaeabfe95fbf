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
  auto samePixel = [bytesPerPixel](const MapNote& a, const MapNote& b) {
    return a.begin / bytesPerPixel == b.begin / bytesPerPixel;
  };
  notes.erase(std::unique(notes.begin(), notes.end(), samePixel), notes.end());
  size_t step =
      std::max<size_t>(1, most == 0 ? notes.size() + 1 : (notes.size() + most - 1) / most);
  for (size_t i = 0; i < notes.size(); i += step) kept.push_back(notes[i]);
}

}  // namespace

std::vector<MapNote> pickNotes(const PassRecord& record, const CoverageMap& coverage,
                               int32_t bytesPerPixel, size_t maxNotes) {
  auto imageSize = static_cast<int32_t>(coverage.byteKind.size());
  std::vector<MapNote> spans;
  size_t texts = record.notes.spans.size();
  for (const auto& run : record.notes.textRuns) texts += run.size();
  spans.reserve(texts);
  // A text in the pixel of the one kept before it, and not before it, is never its pixel's
  // first: it is passed over here, where most of a spread pass's notes are.
  int64_t lastPixel = -1;
  int32_t lastBegin = 0;
  for (const auto& run : record.notes.textRuns) {
    for (const TextNote& t : run) {
      if (t.begin >= imageSize) continue;
      if (t.begin / bytesPerPixel == lastPixel && t.begin >= lastBegin) continue;
      lastPixel = t.begin / bytesPerPixel;
      lastBegin = t.begin;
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
