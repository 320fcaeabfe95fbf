#include "map/coverage.h"

#include <algorithm>

#include "map/code_walk.h"

namespace {

constexpr int32_t kBankSize = 0x10000;
constexpr int32_t kLongestMissedText = 0x1000;

void raise(std::vector<Coverage>& kinds, int64_t begin, int64_t end, Coverage kind) {
  auto size = static_cast<int64_t>(kinds.size());
  begin = std::clamp<int64_t>(begin, 0, size);
  end = std::clamp<int64_t>(end, begin, size);
  for (int64_t i = begin; i < end; ++i) {
    auto& at = kinds[static_cast<size_t>(i)];
    at = std::max(at, kind);
  }
}

int64_t textEnd(std::span<const uint8_t> image, int32_t begin) {
  auto i = static_cast<int64_t>(begin);
  auto last = std::min<int64_t>(static_cast<int64_t>(image.size()), i + kLongestMissedText);
  while (i < last && image[static_cast<size_t>(i)] != 0x00) ++i;
  return std::min(i + 1, last);
}

void markMissingCodes(CoverageMap& map, std::span<const uint8_t> image, const CharTable& table,
                      const RecordedSpan& text) {
  if (text.begin < 0 || text.end <= text.begin) return;
  walkCodes(image, static_cast<size_t>(text.begin), static_cast<size_t>(text.end), table,
            [&](const WalkedCode& c) {
              if (!c.known) {
                ++map.totals.missingCodes;
                auto at = static_cast<int64_t>(c.at);
                raise(map.byteKind, at, at + (c.length == 2 ? 2 : 1), Coverage::kMissingCode);
              }
              return true;
            });
}

}  // namespace

CoverageMap buildCoverage(const PassRecord& record, std::span<const uint8_t> image,
                          const CharTable& table, const std::vector<ByteRange>& textLike) {
  CoverageMap map;
  map.byteKind.assign(image.size(), Coverage::kUntouched);
  CoverageTotals& totals = map.totals;
  for (const RecordedSpan& s : record.spans) {
    switch (s.kind) {
      case SpanKind::kListedText:
        raise(map.byteKind, s.begin, s.end, Coverage::kListed);
        markMissingCodes(map, image, table, s);
        ++totals.texts;
        break;
      case SpanKind::kCodeBlock:
        raise(map.byteKind, s.begin, s.end, Coverage::kCode);
        ++totals.codeBlocks;
        break;
      case SpanKind::kMissedText:
        raise(map.byteKind, s.begin, std::min<int64_t>(s.end, textEnd(image, s.begin)),
              Coverage::kMissed);
        ++totals.missedTexts;
        break;
    }
  }
  for (const RecordedPointer& p : record.pointers) {
    int64_t begin = p.pointerAddress;
    raise(map.byteKind, begin, begin + pointerWidth(p.stride), Coverage::kPointer);
  }
  totals.pointers = record.pointers.size();
  // A run of which the pass read any byte was reached: only runs wholly untouched are left.
  for (const ByteRange& r : textLike) {
    auto first = map.byteKind.begin() + std::clamp<int64_t>(r.begin, 0, map.byteKind.size());
    auto last = map.byteKind.begin() + std::clamp<int64_t>(r.end, 0, map.byteKind.size());
    if (std::all_of(first, last, [](Coverage c) { return c == Coverage::kUntouched; })) {
      std::fill(first, last, Coverage::kTextLike);
    }
  }
  for (Coverage kind : map.byteKind) ++totals.bytes[static_cast<int>(kind)];
  return map;
}

PixelRows cutIntoPixels(const std::vector<Coverage>& byteKind, int32_t maxRowPixels) {
  PixelRows rows;
  auto size = static_cast<int64_t>(byteKind.size());
  int64_t longest = std::min<int64_t>(size, kBankSize);
  while (longest > int64_t{rows.bytesPerPixel} * maxRowPixels) rows.bytesPerPixel *= 2;
  int64_t step = rows.bytesPerPixel;
  for (int64_t bank = 0; bank < size; bank += kBankSize) {
    int64_t bankEnd = std::min(size, bank + kBankSize);
    rows.rowPixels.push_back(static_cast<int32_t>((bankEnd - bank + step - 1) / step));
    for (int64_t at = bank; at < bankEnd; at += step) {
      auto first = byteKind.begin() + at;
      auto last = byteKind.begin() + std::min(bankEnd, at + step);
      rows.pixels.push_back(*std::max_element(first, last));
    }
  }
  return rows;
}
