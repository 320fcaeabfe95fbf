// What the run did with each byte of the image, from the record of its dump passes and
// the text-like guess, and the same cut into the pixels of the map.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "dump/pass_record.h"
#include "io/large_memory.h"
#include "io/work_pool.h"
#include "map/text_like.h"
#include "text/char_table.h"

// Ordered by how much a byte tells: a pixel shows the highest of its bytes.
enum class Coverage : uint8_t {
  kUntouched,
  kTextLike,  // a guess: reads as text, and the run read none of it
  kListed,
  kMissingCode,  // a code of a listed text that the table lacks
  kPointer,
  kCode,
  kMissed,
};
constexpr int kCoverageKinds = 7;

struct CoverageTotals {
  uint64_t bytes[kCoverageKinds] = {};  // bytes of each kind
  uint64_t texts = 0;                   // texts listed
  uint64_t codeBlocks = 0;
  uint64_t missedTexts = 0;
  uint64_t missingCodes = 0;
  uint64_t pointers = 0;
};

// The pointer with the lowest address in a granule of the record.
struct PointerNote {
  int32_t at = 0;
  int32_t width = 0;
  int32_t textAddress = 0;
};

// Made as long as the image unwritten: each bank's bytes are first written by the bank's
// own job, which spreads the mapping of their pages over the pool.
using CoverageBytes = std::vector<Coverage, LargeAllocator<Coverage>>;

struct CoverageMap {
  CoverageBytes byteKind;  // one per image byte
  CoverageTotals totals;
  std::vector<PointerNote> pointerNotes;  // ascending, at most one per granule
  std::vector<std::array<uint64_t, kCoverageKinds>> bankBytes;  // bytes of each kind per bank
};

// The codes of each listed text are read again through table, for those it lacks, unless
// the pass marked the text as read without a report of one. A text-like range counts only
// where the run read none of its bytes. A missed text covers its bytes up to the read
// position that had passed it, or up to its own 0x00. With a pool, the banks are worked
// through side by side.
CoverageMap buildCoverage(const PassRecord& record, std::span<const uint8_t> image,
                          const CharTable& table, const std::vector<ByteRange>& textLike,
                          WorkPool* pool = nullptr);

// Each bank of 64 KiB is a row of pixels, each pixel bytesPerPixel bytes of it.
struct PixelRows {
  int32_t bytesPerPixel = 1;
  std::vector<int32_t> rowPixels;  // one row per bank, bank 0 first
  std::vector<Coverage> pixels;    // the rows one after the other
};

PixelRows cutIntoPixels(const CoverageBytes& byteKind, int32_t bytesPerPixel,
                        WorkPool* pool = nullptr);
