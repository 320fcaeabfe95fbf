// One pointer of the image and the text it leads to, with the table values its pointer
// line was read under and the label the listing names it by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The text address of the end sentinel that closes textList for a dump pass.
constexpr int32_t kSentinelAddress = 0x7FFFFFFF;
// A pointerAddress or tableBase of -1 means "none".
constexpr int32_t kNone = -1;

// The characters of a label that an entry keeps.
constexpr size_t kLabelChars = 39;

struct PointerEntry {
  int32_t serial = 0;
  int32_t pointerAddress = 0;
  int32_t tableBase = 0;
  int32_t offsetScale = 0;
  int32_t textAddress = 0;
  int32_t pointerStride = 0;
  char label[kLabelChars + 1] = {};
  uint8_t labelLength = 0;  // kept, so that no one measures the label again

  // Copies name into the label, cut at its first NUL and to the 39 characters the field
  // holds.
  void setLabel(std::string_view name) { setLabelWithoutNul(name.substr(0, name.find('\0'))); }
  // The same for a name known to hold no NUL (a label stored before): nothing is searched.
  void setLabelWithoutNul(std::string_view name) {
    size_t n = name.size() < sizeof label - 1 ? name.size() : sizeof label - 1;
    if (n > 0) std::memcpy(label, name.data(), n);  // an empty name may point nowhere
    label[n] = '\0';
    labelLength = static_cast<uint8_t>(n);
  }
  std::string_view labelText() const { return {label, labelLength}; }
  // Forward: the pointer is stored before its text; rewind-direction: after it.
  bool isForward() const { return pointerAddress < textAddress; }
  bool isRewindDirection() const { return textAddress < pointerAddress; }
};
