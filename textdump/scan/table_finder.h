// Pointer tables: runs of values of one form whose values land on text starts under one
// mapping. The mapping is voted for by neighbouring entries whose differences match those
// of neighbouring texts, then every voted mapping is checked by walking its runs.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "scan/pointer_form.h"
#include "scan/scan_options.h"
#include "scan/text_detector.h"

struct FoundTable {
  uint32_t address = 0;  // of its first entry
  uint32_t count = 0;
  PointerForm form;
  uint32_t k = 0;
  uint32_t distinct = 0;  // texts it names
  uint32_t spanned = 0;   // texts that begin between the first and the last it names
  bool sure = false;
  uint32_t endAddress() const { return address + (count - 1) * form.stride + form.width; }
  Mapping mapping() const { return {form.width, form.bigEndian, k}; }
};

// Where the pointers of a search may lie, and the texts they may name.
struct ScanField {
  std::span<const uint8_t> image;
  const TextMap& texts;
  uint32_t begin = 0;
  uint32_t end = 0;
  // Whether the value at address names a text under k, and which: its file offset.
  bool lands(uint32_t value, uint32_t k, uint32_t& offset) const {
    offset = value - k;
    return offset >= begin && offset < end && texts.mayStart(offset);
  }
};

// The tables of the field, ghosts and overlaps dropped, in increasing order of address.
std::vector<FoundTable> findTables(const ScanField& field, const ScanOptions& options);

// The table at options.tableAddress, of options.count entries or up to the first that
// lands on no text (then at least 3, unless options.offset gives the mapping); count 0
// when no form and mapping fits it.
FoundTable readGivenTable(const ScanField& field, const ScanOptions& options);
