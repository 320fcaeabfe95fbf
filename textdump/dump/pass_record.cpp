#include "dump/pass_record.h"

void PassRecord::append(PassRecord& other) {
  spans.insert(spans.end(), other.spans.begin(), other.spans.end());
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
