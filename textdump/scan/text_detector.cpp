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
// Five clean texts end to end are a block, unless they are as short as the runs between
// the zeros of machine code: 68000 code, whose addresses hold zero bytes, makes chains of
// three or four runs that decode through a table of every Shift_JIS code.
constexpr size_t kLeastBlock = 5;
constexpr uint32_t kBlockCodesEach = 6;
// A text this long that decodes in full ends where the next text begins.
constexpr uint32_t kSolidCodes = 6;
// How far into a text whose start is a guess its true start may lie: the bytes of code
// before a block of texts that decode by chance are a few.
constexpr uint32_t kGuessReach = 24;

struct Code {
  uint32_t length = 1;  // bytes, a control code's parameters included
  bool good = false;
  bool wide = false;
  bool terminator = false;
};

bool validTrail(uint8_t trail) {
  return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
}

// A table that names few two-byte codes leaves the Shift_JIS ones to pass raw: they count
// as text. A table that names many decides about each.
constexpr int kFewWideCodes = 256;

bool namesFewWideCodes(const CharTable& table) {
  int named = 0;
  for (int lead = 0x80; lead <= 0xFF && named < kFewWideCodes; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0; trail <= 0xFF; ++trail) {
      named += table.has(static_cast<uint16_t>(lead << 8 | trail)) ? 1 : 0;
    }
  }
  return named < kFewWideCodes;
}

// The code at image[i], read as the terminated extraction reads it, with end the limit.
Code codeAt(std::span<const uint8_t> image, uint32_t i, uint32_t end, const CharTable& table,
            bool rawPasses) {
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
      code.good = table.has(value) || (rawPasses && passesRaw(value) && validTrail(trail));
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
                   const CharTable& table, bool rawPasses) {
  Decoded out;
  out.text.start = start;
  uint32_t i = start;
  while (i < end && i - start <= kLongestText) {
    Code code = codeAt(image, i, end, table, rawPasses);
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
                   const CharTable& table, bool rawPasses) {
  std::vector<uint8_t> clean(terminator - from + 1, 0);
  clean[terminator - from] = 1;
  uint32_t earliest = terminator;
  for (uint32_t i = terminator; i-- > from;) {
    Code code = codeAt(image, i, terminator, table, rawPasses);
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
  for (size_t i = 0; i < texts_.size(); ++i) {
    const DetectedText& text = texts_[i];
    // The first text of a block, after zeros, may still carry a few bytes of code before it.
    bool followsText = i > 0 && texts_[i - 1].end == text.start && texts_[i - 1].bad == 0 &&
                       texts_[i - 1].codes >= kSolidCodes;
    if (text.exactStart) setBits(exact_, text.start, text.start + 1);
    uint32_t reach = text.exactStart && followsText ? 1 : kGuessReach;
    setBits(possible_, text.start, std::min(text.end - 1, text.start + reach));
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
  size_t first = index, last = index;
  // Each text of a block but the first begins exactly: it follows a long clean text.
  while (first > 0 && texts_[first - 1].end == texts_[first].start && texts_[first].exactStart &&
         fits(texts_[first - 1])) {
    --first;
  }
  while (last + 1 < texts_.size() && texts_[last].end == texts_[last + 1].start &&
         texts_[last + 1].exactStart && fits(texts_[last + 1])) {
    ++last;
  }
  uint32_t codes = 0;
  for (size_t i = first; i <= last; ++i) codes += texts_[i].codes;
  if (last - first + 1 >= kLeastBlock && codes >= kBlockCodesEach * (last - first + 1)) {
    return true;
  }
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
  // Where the last text that surely is one ended: a text that follows a junk run which
  // decoded by chance, as the runs of code do, may begin anywhere in its first bytes.
  uint32_t lastEnd = UINT32_MAX;
  bool rawPasses = namesFewWideCodes(table);
  for (uint32_t p = rules.begin; p < end;) {
    if (image[p] == 0) {
      ++p;
      continue;
    }
    Decoded d = decodeFrom(image, p, end, table, rawPasses);
    if (!d.reachesTerminator) {
      // Bytes with no terminator in reach: the next zero may end a text that begins later.
      p = d.text.end;
      continue;
    }
    DetectedText& text = d.text;
    auto least = static_cast<uint32_t>(std::max(rules.minLength, 1));
    if (text.codes < least) {
      p = text.end;  // too short to be a text; what follows does not follow a text
      continue;
    }
    if (text.bad * 3 <= text.codes && d.firstGood) {
      text.exactStart =
          p == rules.begin || lastEnd == p || (p >= rules.begin + 2 && image[p - 2] == 0);
      // A short text that follows a sure one carries the block on: texts of three codes are
      // common, and the one after them must still begin exactly.
      bool carries = text.codes >= kSolidCodes || lastEnd == p;
      if (text.bad != 0 || !carries) {
        texts.push_back(text);
        p = text.end;
        continue;
      }
      texts.push_back(text);
      lastEnd = text.end;
    } else {
      uint32_t tail = cleanTail(image, p, text.end - 1, table, rawPasses);
      if (tail < text.end - 1) {
        text.start = tail;
        text.codes = text.bad = text.wide = 0;
        Decoded clean = decodeFrom(image, tail, end, table, rawPasses);
        if (clean.reachesTerminator && clean.text.end == text.end && clean.text.codes >= least) {
          texts.push_back(clean.text);
          if (clean.text.codes >= kSolidCodes) lastEnd = text.end;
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
