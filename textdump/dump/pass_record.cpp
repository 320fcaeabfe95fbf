#include "dump/pass_record.h"

void PassRecord::append(PassRecord& other) {
  auto pointerBase = static_cast<uint32_t>(pointers.size());
  for (RecordedSpan s : other.spans) {
    if (s.firstPointer != RecordedSpan::kNoPointer) s.firstPointer += pointerBase;
    spans.push_back(s);
  }
  auto base = static_cast<uint32_t>(labels.size());
  for (RecordedPointer p : other.pointers) {
    p.labelAt += base;
    pointers.push_back(p);
  }
  labels.append(other.labels);
  other.clear();
}

void PassRecord::clear() {
  spans.clear();
  pointers.clear();
  labels.clear();
}
