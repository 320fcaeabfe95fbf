// What the dump room's tests share: the decoding rig with a dump state, a small table,
// and a builder for pointer entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dump/dump_state.h"
#include "testing/text_rig.h"

// The fields of a pointer entry a test sets; the rest keep PointerEntry's defaults.
struct EntryFields {
  int32_t pointer;
  int32_t text;
  std::string_view label = "";
  int32_t serial = -1;
  int32_t tableBase = kNone;
  int32_t stride = 0;
  int32_t scale = 0;
};

inline PointerEntry makeEntry(const EntryFields& fields) {
  PointerEntry entry;
  entry.pointerAddress = fields.pointer;
  entry.textAddress = fields.text;
  entry.setLabel(fields.label);
  entry.serial = fields.serial;
  entry.tableBase = fields.tableBase;
  entry.pointerStride = fields.stride;
  entry.offsetScale = fields.scale;
  return entry;
}

struct DumpRig : TextRig {
  DumpState state;

  DumpRig() {
    state.bankLow.fill(kSentinelAddress);
    table.set(0x41, "A");
    table.set(0x42, "B");
    table.set(0x00, "[END]");
  }

  // An image of size bytes of 0x41 with the given bytes placed at their addresses.
  void loadImage(size_t size, const std::vector<std::pair<size_t, std::string>>& placed) {
    std::string image(size, 'A');
    for (const auto& [at, bytes] : placed) image.replace(at, bytes.size(), bytes);
    rom.loadBytes(image);
  }

  // A pointer command's entry: counted as pending, as the pointer commands do.
  void addText(const EntryFields& fields) {
    state.textList.insertByText(makeEntry(fields));
    ++state.pendingTexts;
  }
  void addRewind(const EntryFields& fields) { state.rewindList.insertByText(makeEntry(fields)); }
  void addSentinel() {
    state.textList.insertByText(makeEntry({.pointer = kNone, .text = kSentinelAddress}));
  }
};

// The footer the extraction closes a text with.
inline std::string footer(std::string_view range) {
  return "\n//[" + std::string(range) + "]\n" + std::string(48, '/');
}
