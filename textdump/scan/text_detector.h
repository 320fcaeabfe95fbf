// What looks like text through a table: the byte ranges of an image that decode as
// terminated texts (the codes the table holds and the control codes it names, ended by
// 0x00), and where each begins. One detector for every tool that needs to know.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "text/char_table.h"

struct TextRules {
  int32_t minLength = 3;  // codes before the terminator: shorter runs are no texts
  uint32_t begin = 0;     // texts lie in [begin, end) of the image
  uint32_t end = UINT32_MAX;
};

struct DetectedText {
  uint32_t start = 0;  // its first byte
  uint32_t end = 0;    // just past its terminator
  uint32_t codes = 0;  // codes before the terminator, a control code's parameters not counted
  uint32_t bad = 0;    // codes the table does not decode
  uint32_t wide = 0;   // two-byte codes
  // The start follows the terminator of a text, a run of zeros or the range's start. A text
  // that follows other bytes may begin anywhere in its first bytes: its start is a guess.
  bool exactStart = false;
};

class TextMap {
 public:
  TextMap() = default;
  TextMap(std::vector<DetectedText> texts, uint32_t imageSize);

  // In increasing order of start, none overlapping.
  const std::vector<DetectedText>& texts() const { return texts_; }
  // Whether a text begins exactly at offset.
  bool startsText(uint32_t offset) const { return test(exact_, offset); }
  // Whether a pointer to offset may name a text: an exact start, or one of the first bytes
  // of a text whose start is a guess.
  bool mayStart(uint32_t offset) const { return test(possible_, offset); }
  // The text whose bytes hold offset, or nullptr.
  const DetectedText* textHolding(uint32_t offset) const;
  // Whether texts()[index] looks like text with no pointer to it: all its codes decode, it
  // has minLength codes, and it stands in a block of texts, between zeros, or is long.
  bool standsAlone(size_t index, std::span<const uint8_t> image, int32_t minLength) const;

 private:
  static bool test(const std::vector<uint64_t>& bits, uint32_t offset) {
    size_t word = offset / 64;
    return word < bits.size() && ((bits[word] >> (offset % 64)) & 1) != 0;
  }
  std::vector<DetectedText> texts_;
  std::vector<uint64_t> exact_;
  std::vector<uint64_t> possible_;
};

// Finds every text of image[rules.begin, rules.end) in one pass over its bytes.
TextMap detectTexts(std::span<const uint8_t> image, const CharTable& table, const TextRules& rules);

// Where a text that begins at start ends as textdump's terminated extraction reads it: just
// past its 0x00, or image.size() when it runs off the image.
uint32_t terminatedEnd(std::span<const uint8_t> image, uint32_t start);
