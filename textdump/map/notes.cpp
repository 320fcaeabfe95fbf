#include "map/notes.h"

#include <algorithm>

namespace {

Coverage kindOf(SpanKind kind) {
  switch (kind) {
    case SpanKind::kCodeBlock:
      return Coverage::kCode;
    case SpanKind::kMissedText:
      return Coverage::kMissed;
    case SpanKind::kListedText:
      break;
  }
  return Coverage::kListed;
}

bool byBegin(const MapNote& a, const MapNote& b) {
  return a.begin < b.begin;
}

// The notes offered, at most one per pixel (the first offered there), without sorting the
// million offered: the passes offer them in address order, pass after pass.
class PerPixel {
 public:
  explicit PerPixel(int32_t bytesPerPixel) : bytesPerPixel_(bytesPerPixel) {}

  void offer(const MapNote& note) {
    auto pixel = static_cast<size_t>(note.begin / bytesPerPixel_);
    if (pixel >= taken_.size()) taken_.resize(pixel + 1 + pixel / 2, false);
    if (taken_[pixel]) return;
    taken_[pixel] = true;
    notes_.push_back(note);
  }
  // Every k-th of the notes in address order, so that at most `most` are kept.
  void keep(size_t most, std::vector<MapNote>& kept) {
    std::stable_sort(notes_.begin(), notes_.end(), byBegin);
    size_t step =
        std::max<size_t>(1, most == 0 ? notes_.size() + 1 : (notes_.size() + most - 1) / most);
    for (size_t i = 0; i < notes_.size(); i += step) kept.push_back(notes_[i]);
  }

 private:
  int32_t bytesPerPixel_;
  std::vector<bool> taken_;
  std::vector<MapNote> notes_;
};

}  // namespace

std::vector<MapNote> pickNotes(const PassRecord& record, int32_t bytesPerPixel, size_t maxNotes) {
  PerPixel spans(bytesPerPixel);
  for (const RecordedSpan& s : record.spans) {
    if (s.begin < 0) continue;
    spans.offer({s.begin, std::max(s.end, s.begin + 1), kindOf(s.kind), s.firstPointer, s.begin});
  }
  PerPixel pointers(bytesPerPixel);
  for (size_t i = 0; i < record.pointers.size(); ++i) {
    const RecordedPointer& p = record.pointers[i];
    if (p.pointerAddress < 0) continue;
    pointers.offer({p.pointerAddress, p.pointerAddress + pointerWidth(p.stride), Coverage::kPointer,
                    static_cast<uint32_t>(i), p.textAddress});
  }
  std::vector<MapNote> kept;
  spans.keep(maxNotes / 2, kept);
  pointers.keep(maxNotes / 2, kept);
  std::stable_sort(kept.begin(), kept.end(), byBegin);
  return kept;
}
