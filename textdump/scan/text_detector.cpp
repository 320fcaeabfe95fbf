#include "scan/text_detector.h"

#include <algorithm>

#include "text/code_output.h"
#include "text/extract.h"

namespace {

// Longer runs of bytes than this are data, whatever they decode to.
constexpr uint32_t kLongestText = 4096;
// Zeros on each side make a short text an island rather than a stray run in code.
constexpr uint32_t kIslandZeros = 4;
// A text this long that decodes in full needs no neighbours.
constexpr uint32_t kLongAlone = 16;

struct Code {
  uint32_t length = 1;  // bytes, a control code's parameters included
  bool good = false;
  bool wide = false;
  bool terminator = false;
};

bool validTrail(uint8_t trail) {
  return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
}

// The code at image[i], read as the terminated extraction reads it, with end the limit.
Code codeAt(std::span<const uint8_t> image, uint32_t i, uint32_t end, const CharTable& table) {
  uint8_t b = image[i];
  Code code;
  if (b == 0x00) {
    code.terminator = true;
    code.good = true;
  } else if (b == 0x01) {
    code.length = 3;
    code.good = table.has(b);
  } else if (isLeadByte(b)) {
    code.length = 2;
    code.wide = true;
    if (i + 1 < end) {
      uint8_t trail = image[i + 1];
      auto value = static_cast<uint16_t>(b << 8 | trail);
      code.good = table.has(value) || (passesRaw(value) && validTrail(trail));
    }
  } else {
    code.good = table.has(b);
  }
  if (i + code.length > end) code.good = false;
  return code;
}

struct Decoded {
  DetectedText text;
  bool reachesTerminator = false;
  bool firstGood = false;
};

Decoded decodeFrom(std::span<const uint8_t> image, uint32_t start, uint32_t end,
                   const CharTable& table) {
  Decoded out;
  out.text.start = start;
  uint32_t i = start;
  while (i < end && i - start <= kLongestText) {
    Code code = codeAt(image, i, end, table);
    if (code.terminator) {
      out.text.end = i + 1;
      out.reachesTerminator = true;
      return out;
    }
    if (i == start) out.firstGood = code.good;
    out.text.codes++;
    out.text.bad += code.good ? 0 : 1;
    out.text.wide += code.wide ? 1 : 0;
    i += code.length;
  }
  out.text.end = std::min(i, end);
  return out;
}

// The earliest byte of [from, terminator) from which every code decodes up to the
// terminator: where a text may begin behind bytes that are not text.
uint32_t cleanTail(std::span<const uint8_t> image, uint32_t from, uint32_t terminator,
                   const CharTable& table) {
  std::vector<uint8_t> clean(terminator - from + 1, 0);
  clean[terminator - from] = 1;
  uint32_t earliest = terminator;
  for (uint32_t i = terminator; i-- > from;) {
    Code code = codeAt(image, i, terminator, table);
    uint32_t next = i + code.length;
    if (code.good && !code.terminator && next <= terminator && clean[next - from] != 0) {
      clean[i - from] = 1;
      earliest = i;
    }
  }
  return earliest;
}

void setBits(std::vector<uint64_t>& bits, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i < to; ++i) bits[i / 64] |= uint64_t{1} << (i % 64);
}

}  // namespace

TextMap::TextMap(std::vector<DetectedText> texts, uint32_t imageSize)
    : texts_(std::move(texts)), exact_(imageSize / 64 + 1), possible_(imageSize / 64 + 1) {
  for (const DetectedText& text : texts_) {
    if (text.exactStart) {
      setBits(exact_, text.start, text.start + 1);
      setBits(possible_, text.start, text.start + 1);
    } else {
      setBits(possible_, text.start, text.end - 1);
    }
  }
}

const DetectedText* TextMap::textHolding(uint32_t offset) const {
  auto after = std::upper_bound(texts_.begin(), texts_.end(), offset,
                                [](uint32_t at, const DetectedText& t) { return at < t.start; });
  if (after == texts_.begin()) return nullptr;
  const DetectedText& text = *(after - 1);
  return offset < text.end ? &text : nullptr;
}

bool TextMap::standsAlone(size_t index, std::span<const uint8_t> image, int32_t minLength) const {
  const DetectedText& text = texts_[index];
  auto fits = [&](const DetectedText& t) {
    return t.bad == 0 && t.codes >= static_cast<uint32_t>(std::max(minLength, 1));
  };
  if (!text.exactStart || !fits(text)) return false;
  if (text.codes >= kLongAlone) return true;
  bool before = index > 0 && texts_[index - 1].end == text.start && fits(texts_[index - 1]);
  bool after =
      index + 1 < texts_.size() && texts_[index + 1].start == text.end && fits(texts_[index + 1]);
  if (before || after) return true;
  uint32_t zerosBefore = 0;
  while (zerosBefore < kIslandZeros && zerosBefore < text.start &&
         image[text.start - 1 - zerosBefore] == 0) {
    ++zerosBefore;
  }
  uint32_t zerosAfter = 0;  // the terminator's own zero counts
  while (zerosAfter < kIslandZeros && text.end - 1 + zerosAfter < image.size() &&
         image[text.end - 1 + zerosAfter] == 0) {
    ++zerosAfter;
  }
  bool openBefore = zerosBefore == kIslandZeros || zerosBefore == text.start;
  bool openAfter = zerosAfter == kIslandZeros || text.end - 1 + zerosAfter == image.size();
  return openBefore && openAfter;
}

TextMap detectTexts(std::span<const uint8_t> image, const CharTable& table,
                    const TextRules& rules) {
  auto size = static_cast<uint32_t>(image.size());
  uint32_t end = std::min(rules.end, size);
  std::vector<DetectedText> texts;
  uint32_t lastEnd = UINT32_MAX;
  for (uint32_t p = rules.begin; p < end;) {
    if (image[p] == 0) {
      ++p;
      continue;
    }
    Decoded d = decodeFrom(image, p, end, table);
    if (!d.reachesTerminator) {
      // Bytes with no terminator in reach: the next zero may end a text that begins later.
      p = d.text.end;
      continue;
    }
    DetectedText& text = d.text;
    if (text.bad * 3 <= text.codes && d.firstGood) {
      text.exactStart =
          p == rules.begin || lastEnd == p || (p >= rules.begin + 2 && image[p - 2] == 0);
      texts.push_back(text);
      lastEnd = text.end;
    } else {
      uint32_t tail = cleanTail(image, p, text.end - 1, table);
      if (tail < text.end - 1) {
        text.start = tail;
        text.codes = text.bad = text.wide = 0;
        Decoded clean = decodeFrom(image, tail, end, table);
        if (clean.reachesTerminator && clean.text.end == text.end) {
          texts.push_back(clean.text);
          lastEnd = text.end;
        }
      }
    }
    p = text.end;
  }
  return TextMap(std::move(texts), size);
}

uint32_t terminatedEnd(std::span<const uint8_t> image, uint32_t start) {
  auto size = static_cast<uint32_t>(image.size());
  uint32_t i = start;
  while (i < size) {
    uint8_t b = image[i];
    if (b == 0x00) return i + 1;
    i += b == 0x01 ? 3 : isLeadByte(b) ? 2 : 1;
  }
  return size;
}
