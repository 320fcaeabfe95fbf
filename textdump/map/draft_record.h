// The record of what a FIND_POINTERS draft found, as a dump pass would leave it: the texts
// its sure tables and pointers name as listed texts, their bytes as pointers; what it left
// shows as untouched or, where it reads as text, as text-like.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "dump/pass_record.h"
#include "scan/image_scan.h"

struct DraftRecord {
  PassRecord record;
  std::array<int32_t, 256> bankLow{};   // as the console's bank summary of the draft's run
  std::array<int32_t, 256> bankHigh{};  // would give them
};

// fills out (a fresh record) from scan over image.
void recordDraft(const ImageScan& scan, std::span<const uint8_t> image, DraftRecord& out);
