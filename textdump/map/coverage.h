// What the run did with each byte of the image, from the record of its dump passes and
// the text-like guess, and the same cut into the pixels of the map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "dump/pass_record.h"
#include "map/text_like.h"

// Ordered by how much a byte tells: a pixel shows the highest of its bytes.
enum class Coverage : uint8_t {
  kUntouched,
  kTextLike,  // a guess: reads as text, and no pointer of the script reached it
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

struct CoverageMap {
  std::vector<Coverage> byteKind;  // one per image byte
  CoverageTotals totals;
};

// The bytes a pointer takes: its entry's stride, or 2 when that is not 1 to 4.
inline int32_t pointerWidth(int32_t stride) {
  return stride >= 1 && stride <= 4 ? stride : 2;
}

// The codes of a listed text are read again through table, for those it lacks. A
// text-like run counts only where no byte of it is covered otherwise. A missed text
// covers its bytes up to the read position that had passed it, or up to its own 0x00.
CoverageMap buildCoverage(const PassRecord& record, std::span<const uint8_t> image,
                          const CharTable& table, const std::vector<ByteRange>& textLike);

// Each bank of 64 KiB is a row of pixels, each pixel bytesPerPixel bytes of it.
struct PixelRows {
  int32_t bytesPerPixel = 1;
  std::vector<int32_t> rowPixels;  // one row per bank, bank 0 first
  std::vector<Coverage> pixels;    // the rows one after the other
};

// bytesPerPixel: the least power of two that fits the longest row in maxRowPixels.
PixelRows cutIntoPixels(const std::vector<Coverage>& byteKind, int32_t maxRowPixels);
