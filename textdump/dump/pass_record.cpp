#include "dump/pass_record.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

void* zeroedBytes(size_t size) {
  // calloc of this size maps fresh pages: none is touched until it is marked.
  void* p = std::calloc(size, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void WalkNotes::append(WalkNotes& other) {
  spans.insert(spans.end(), other.spans.begin(), other.spans.end());
  for (std::vector<TextNote>& run : other.textRuns) {
    if (!run.empty()) textRuns.push_back(std::move(run));
  }
  for (std::vector<RecordedPointer>& run : other.pointerRuns) {
    if (!run.empty()) pointerRuns.push_back(std::move(run));
  }
  listedTexts += other.listedTexts;
  pointers += other.pointers;
  other = WalkNotes();
}

uint8_t* PassRecord::Plane::bytes() {
  if (bytes_ == nullptr) bytes_.reset(static_cast<uint8_t*>(zeroedBytes(kSize)));
  return bytes_.get();
}

PassRecord::PassRecord() = default;

int32_t PassRecord::granuleBytes(int32_t imageSize) {
  int32_t longest = std::clamp(imageSize, 1, 0x10000);
  int32_t bytes = 1;
  while (longest > bytes * kGranulesPerRow) bytes *= 2;
  return bytes;
}

void PassRecord::prepare(int32_t imageSize) {
  // The pages are left for the walks to map as they mark them: mapping those of the whole
  // image here first took longer, on the one thread, than the walks' faults side by side.
  texts_.bytes();
  imageSize_ = std::clamp(imageSize, 0, kSize);
  if (noteBytes_ != 0) return;
  noteBytes_ = granuleBytes(imageSize);
  while ((1 << noteShift_) < noteBytes_) ++noteShift_;
}

void WalkRecorder::listed(const PointerEntry& entry, int32_t end, bool mayLackCodes) {
  ++notes.listedTexts;
  int32_t begin = entry.textAddress;
  if (begin < 0 || begin >= PassRecord::kSize) return;
  end = std::clamp(end, begin, PassRecord::kSize);
  uint8_t* texts = record_.texts_.bytes();
  std::memset(texts + begin, PassRecord::kTextByte, static_cast<size_t>(end - begin));
  texts[begin] = mayLackCodes ? PassRecord::kTextStart : PassRecord::kCheckedStart;
  int64_t granule = begin >> record_.noteShift_;
  if (granule == lastGranule_) return;
  lastGranule_ = granule;
  if (texts_ == nullptr) texts_ = &notes.textRuns.emplace_back();
  TextNote& note = texts_->emplace_back();
  note.begin = begin;
  note.end = end;
  note.labelLength = entry.labelLength;
  std::memcpy(note.label, entry.label, sizeof note.label);
}

void WalkRecorder::pointer(const PointerEntry& entry) {
  if (entry.pointerAddress == kNone) return;
  ++notes.pointers;
  int32_t at = entry.pointerAddress;
  // One stored past the image is on no row of the map: only its count is kept.
  if (at < 0 || at >= record_.imageSize_) return;
  if (pointers_ == nullptr) {
    pointers_ = &notes.pointerRuns.emplace_back();
    pointers_->reserve(expected_);
  }
  int32_t stride = entry.pointerStride;
  auto width = static_cast<uint32_t>(stride >= 1 && stride <= 4 ? stride : 2);
  pointers_->push_back({static_cast<uint32_t>(at), width, entry.textAddress});
}

void WalkRecorder::expect(size_t entries) {
  if (pointers_ == nullptr) {
    expected_ = entries;
  } else {
    pointers_->reserve(entries);
  }
}

void WalkRecorder::missed(const PointerEntry& entry, int32_t readAddress) {
  notes.spans.push_back({entry.textAddress, readAddress, SpanKind::kMissedText});
}

void WalkRecorder::code(int32_t begin, int32_t end) {
  notes.spans.push_back({begin, end, SpanKind::kCodeBlock});
}
