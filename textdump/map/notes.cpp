#include "map/notes.h"

#include <algorithm>

namespace {

// Every k-th of count notes, taken so that at most `most` stay: only the first
// when most is 0.
size_t stepFor(size_t count, size_t most) {
  return std::max<size_t>(1, most == 0 ? count + 1 : (count + most - 1) / most);
}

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
  size_t step = stepFor(notes.size(), most);
  for (size_t i = 0; i < notes.size(); i += step) kept.push_back(notes[i]);
}

// Calls visit(note) for each text note of the record that could be its pixel's first: one
// in the pixel of the note before it, and not before it, never is.
template <class Visit>
void eachFirstText(const PassRecord& record, int32_t imageSize, int32_t bytesPerPixel,
                   Visit visit) {
  int64_t lastPixel = -1;
  int32_t lastBegin = 0;
  for (const auto& run : record.notes.textRuns) {
    for (const TextNote& t : run) {
      if (t.begin >= imageSize) continue;
      if (t.begin / bytesPerPixel == lastPixel && t.begin >= lastBegin) continue;
      lastPixel = t.begin / bytesPerPixel;
      lastBegin = t.begin;
      visit(t);
    }
  }
}

MapNote textNote(const TextNote& t) {
  return {t.begin, std::max(t.end, t.begin + 1), Coverage::kListed, t.labelText(), t.begin};
}

// The texts' notes as keepFirstPerPixel keeps them, without a copy of each, when the
// record holds texts alone, each in a pixel past the one before. False, with nothing kept,
// when the record is not so.
bool keepTextsInOrder(const PassRecord& record, int32_t imageSize, int32_t bytesPerPixel,
                      size_t most, std::vector<MapNote>& kept) {
  if (!record.notes.spans.empty()) return false;
  size_t texts = 0;
  for (const auto& run : record.notes.textRuns) texts += run.size();
  std::vector<const TextNote*> firsts;
  firsts.reserve(texts);
  int64_t lastPixel = -1;
  bool inOrder = true;
  eachFirstText(record, imageSize, bytesPerPixel, [&](const TextNote& t) {
    int64_t pixel = t.begin / bytesPerPixel;
    inOrder = inOrder && pixel > lastPixel;
    lastPixel = pixel;
    firsts.push_back(&t);
  });
  if (!inOrder) return false;
  size_t step = stepFor(firsts.size(), most);
  for (size_t i = 0; i < firsts.size(); i += step) kept.push_back(textNote(*firsts[i]));
  return true;
}

}  // namespace

std::vector<MapNote> pickNotes(const PassRecord& record, const CoverageMap& coverage,
                               int32_t bytesPerPixel, size_t maxNotes) {
  auto imageSize = static_cast<int32_t>(coverage.byteKind.size());
  std::vector<MapNote> kept;
  if (!keepTextsInOrder(record, imageSize, bytesPerPixel, maxNotes / 2, kept)) {
    std::vector<MapNote> spans;
    size_t texts = record.notes.spans.size();
    for (const auto& run : record.notes.textRuns) texts += run.size();
    spans.reserve(texts);
    eachFirstText(record, imageSize, bytesPerPixel,
                  [&](const TextNote& t) { spans.push_back(textNote(t)); });
    for (const RecordedSpan& s : record.notes.spans) {
      if (s.begin < 0 || s.begin >= imageSize) continue;
      bool code = s.kind == SpanKind::kCodeBlock;
      spans.push_back({s.begin, std::max(s.end, s.begin + 1),
                       code ? Coverage::kCode : Coverage::kMissed, "", s.begin});
    }
    keepFirstPerPixel(spans, bytesPerPixel, maxNotes / 2, kept);
  }
  std::vector<MapNote> pointers;
  pointers.reserve(coverage.pointerNotes.size());
  for (const PointerNote& p : coverage.pointerNotes) {
    pointers.push_back({p.at, p.at + p.width, Coverage::kPointer, "", p.textAddress});
  }
  keepFirstPerPixel(pointers, bytesPerPixel, maxNotes / 2, kept);
  std::stable_sort(kept.begin(), kept.end(), byBegin);
  return kept;
}
