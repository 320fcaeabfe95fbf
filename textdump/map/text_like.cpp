/*
 * Runs the detector over the image and keeps the texts that stand alone, as ranges in image
 * addresses. Bytes marked in covered split the search into gaps, and each gap goes to the detector
 * separately. With a pool of two or more threads and more than one bank, each bank is a task of
 * its own.
 */
#include "map/text_like.h"

#include <algorithm>

#include "scan/text_detector.h"

namespace {

constexpr uint32_t kBankSize = 0x10000;

// The detector is handed the part alone: its maps of starts are as long as what it is given.
void findIn(std::span<const uint8_t> image, const CharTable& table, uint32_t begin, uint32_t end,
            std::vector<ByteRange>& found) {
  std::span<const uint8_t> part = image.subspan(begin, end - begin);
  TextRules rules;
  TextMap map = detectTexts(part, table, rules);
  for (size_t i = 0; i < map.texts().size(); ++i) {
    if (!map.standsAlone(i, part, rules.minLength)) continue;
    // The detector counts from the start of the part, so begin is added back: a text at 0x10 of a
    // part that begins at 0x10000 is reported at 0x10010.
    const DetectedText& t = map.texts()[i];
    found.push_back({static_cast<int32_t>(begin + t.start), static_cast<int32_t>(begin + t.end)});
  }
}

// Looks through the stretches of [begin, end) that covered leaves at 0; a stretch too short
// to hold a text is passed over.
void findInGaps(std::span<const uint8_t> image, const CharTable& table, const uint8_t* covered,
                uint32_t begin, uint32_t end, std::vector<ByteRange>& found) {
  if (covered == nullptr) {
    findIn(image, table, begin, end, found);
    return;
  }
  auto shortest = static_cast<uint32_t>(TextRules().minLength);
  const uint8_t* last = covered + end;
  // With 0x40 to 0x44 covered in an image of 0x100 bytes, the gaps are 0 to 0x40 and 0x45 to
  // 0x100, ends excluded.
  for (const uint8_t* at = covered + begin; at < last;) {
    const uint8_t* gap = std::find(at, last, uint8_t{0});
    const uint8_t* gapEnd = std::find_if(gap, last, [](uint8_t b) { return b != 0; });
    if (static_cast<uint32_t>(gapEnd - gap) >= shortest) {
      findIn(image, table, static_cast<uint32_t>(gap - covered),
             static_cast<uint32_t>(gapEnd - covered), found);
    }
    at = gapEnd;
  }
}

}  // namespace

std::vector<ByteRange> findTextLike(std::span<const uint8_t> image, const CharTable& table,
                                    WorkPool* pool, const uint8_t* covered) {
  auto size = static_cast<uint32_t>(image.size());
  if (pool == nullptr || pool->threads() < 2 || size <= kBankSize) {
    std::vector<ByteRange> found;
    findInGaps(image, table, covered, 0, size, found);
    return found;
  }
  size_t banks = (size + kBankSize - 1) / kBankSize;
  // Each task fills only its own slot, so no lock is needed, and joining the slots in bank order
  // keeps the ranges ascending whichever task ends first.
  std::vector<std::vector<ByteRange>> perBank(banks);
  pool->run(banks, [&](size_t bank) {
    auto begin = static_cast<uint32_t>(bank * kBankSize);
    findInGaps(image, table, covered, begin, std::min(size, begin + kBankSize), perBank[bank]);
  });
  std::vector<ByteRange> found;
  for (const std::vector<ByteRange>& ranges : perBank) {
    found.insert(found.end(), ranges.begin(), ranges.end());
  }
  return found;
}
