#include "map/coverage.h"

#include <algorithm>
#include <array>
#include <functional>

#include "map/code_walk.h"

namespace {

constexpr size_t kBankSize = 0x10000;
constexpr int64_t kLongestMissedText = 0x1000;

// Raises the bytes of [begin, end) to kind, once the banks are counted: the counts of
// their banks follow.
void raise(CoverageMap& map, int64_t begin, int64_t end, Coverage kind) {
  auto size = static_cast<int64_t>(map.byteKind.size());
  begin = std::clamp<int64_t>(begin, 0, size);
  end = std::clamp<int64_t>(end, begin, size);
  for (auto i = static_cast<size_t>(begin); i < static_cast<size_t>(end); ++i) {
    Coverage& at = map.byteKind[i];
    if (at >= kind) continue;
    auto& counts = map.bankBytes[i / kBankSize];
    --counts[static_cast<size_t>(at)];
    ++counts[static_cast<size_t>(kind)];
    at = kind;
  }
}

int64_t textEnd(std::span<const uint8_t> image, int64_t begin) {
  auto last = std::min<int64_t>(static_cast<int64_t>(image.size()), begin + kLongestMissedText);
  int64_t i = std::max<int64_t>(begin, 0);
  while (i < last && image[static_cast<size_t>(i)] != 0x00) ++i;
  return std::min(i + 1, last);
}

// Runs work(bank) for every bank of size bytes, side by side when a pool is given.
void eachBank(size_t size, WorkPool* pool, const std::function<void(size_t)>& work) {
  size_t banks = (size + kBankSize - 1) / kBankSize;
  if (pool != nullptr && pool->threads() >= 2 && banks >= 2) {
    pool->run(banks, work);
  } else {
    for (size_t bank = 0; bank < banks; ++bank) work(bank);
  }
}

// The kinds the planes give; every byte of the bank is written.
void markBank(const PassRecord& record, CoverageBytes& kinds, size_t bank) {
  const uint8_t* texts = record.textPlane();
  size_t begin = bank * kBankSize;
  size_t end = std::min(kinds.size(), begin + kBankSize);
  if (texts == nullptr) {
    std::fill(kinds.begin() + static_cast<std::ptrdiff_t>(begin),
              kinds.begin() + static_cast<std::ptrdiff_t>(end), Coverage::kUntouched);
    return;
  }
  for (size_t a = begin; a < end; ++a) {
    kinds[a] = texts[a] != 0 ? Coverage::kListed : Coverage::kUntouched;
  }
}

// The codes of the table, looked up once for every text: most bytes of most texts are
// codes it knows, and only from the first that is not (or a 0x00 or 0x01) is a text walked.
class KnownCodes {
 public:
  explicit KnownCodes(const CharTable& table) : known_(0x10000) {
    for (uint32_t code = 0; code < 0x10000; ++code) {
      auto c = static_cast<uint16_t>(code);
      known_[code] = code < 0x100 ? code >= 2 && table.has(c) : table.has(c) || passesRaw(c);
    }
  }

  // Where the walk from begin, through codes known, meets one that is not, or end.
  size_t firstUnusual(std::span<const uint8_t> image, size_t begin, size_t end) const {
    size_t i = begin;
    while (i < end) {
      uint8_t b = image[i];
      if (!isLeadByte(b)) {
        if (known_[b] == 0) break;
        ++i;
      } else {
        if (i + 1 >= end || known_[static_cast<size_t>(b) << 8 | image[i + 1]] == 0) break;
        i += 2;
      }
    }
    return i;
  }

 private:
  std::vector<uint8_t> known_;  // by code, one-byte codes below 0x100
};

// The codes the table lacks of the texts that begin in the bank, once the bank is marked.
// A text that runs on into the next bank is read to its end; the bytes of its codes past
// the bank are left in spilled, for after: the next bank's walk writes there.
uint64_t markMissingCodes(const PassRecord& record, std::span<const uint8_t> image,
                          const CharTable& table, const KnownCodes& known, CoverageBytes& kinds,
                          size_t bank, std::vector<ByteRange>& spilled) {
  size_t begin = bank * kBankSize;
  size_t end = std::min(image.size(), begin + kBankSize);
  uint64_t missing = 0;
  const uint8_t* texts = record.textPlane();
  if (texts == nullptr) return 0;
  // Only the texts the pass may have met such codes in are read: it marked the others.
  const uint8_t* last = texts + end;
  for (const uint8_t* start = std::find(texts + begin, last, PassRecord::kTextStart); start < last;
       start = std::find(start + 1, last, PassRecord::kTextStart)) {
    auto a = static_cast<size_t>(start - texts);
    size_t textEnd = a + 1;
    while (textEnd < image.size() && texts[textEnd] == PassRecord::kTextByte) ++textEnd;
    size_t from = known.firstUnusual(image, a, textEnd);
    if (from == textEnd) continue;
    walkCodes(image, from, textEnd, table, [&](const WalkedCode& c) {
      if (c.known) return true;
      ++missing;
      size_t codeEnd = std::min(textEnd, c.at + (c.length == 2 ? 2 : 1));
      if (codeEnd > end) {
        spilled.push_back({static_cast<int32_t>(c.at), static_cast<int32_t>(codeEnd)});
      }
      for (size_t i = c.at; i < std::min(codeEnd, end); ++i) {
        kinds[i] = std::max(kinds[i], Coverage::kMissingCode);
      }
      return true;
    });
  }
  return missing;
}

// The pointers of the record that lie in the image, bank by bank, each bank's in the
// order the walks met them: the runs are cut into one group per thread, each sorted
// into banks on its own, and the groups joined in order.
std::vector<std::vector<RecordedPointer>> pointersByBank(const PassRecord& record, size_t size,
                                                         WorkPool* pool) {
  const auto& runs = record.notes.pointerRuns;
  size_t banks = (size + kBankSize - 1) / kBankSize;
  size_t groups = pool != nullptr ? std::min(pool->threads(), runs.size()) : 1;
  groups = std::max<size_t>(groups, 1);
  std::vector<std::vector<std::vector<RecordedPointer>>> grouped(
      groups, std::vector<std::vector<RecordedPointer>>(banks));
  auto sortGroup = [&](size_t g) {
    for (size_t r = g * runs.size() / groups; r < (g + 1) * runs.size() / groups; ++r) {
      for (const RecordedPointer& p : runs[r]) {
        if (p.at < size) grouped[g][p.at / kBankSize].push_back(p);
      }
    }
  };
  if (groups > 1) {
    pool->run(groups, sortGroup);
  } else {
    sortGroup(0);
  }
  std::vector<std::vector<RecordedPointer>> byBank(banks);
  for (size_t bank = 0; bank < banks; ++bank) {
    for (size_t g = 0; g < groups; ++g) {
      byBank[bank].insert(byBank[bank].end(), grouped[g][bank].begin(), grouped[g][bank].end());
    }
  }
  return byBank;
}

// The bytes of the bank's pointers up to its end (those past it are left in spilled, for
// after: the next bank's walk writes there), and the lowest pointer of each granule.
void markPointers(const std::vector<RecordedPointer>& pointers, CoverageBytes& kinds,
                  size_t bankEnd, int32_t granule, std::vector<PointerNote>& notes,
                  std::vector<RecordedPointer>& spilled) {
  for (const RecordedPointer& p : pointers) {
    size_t end = std::min<size_t>(kinds.size(), p.at + p.width);
    if (end > bankEnd) spilled.push_back(p);
    for (size_t i = p.at; i < std::min(end, bankEnd); ++i) {
      kinds[i] = std::max(kinds[i], Coverage::kPointer);
    }
  }
  std::vector<PointerNote> lowest;
  for (const RecordedPointer& p : pointers) {
    PointerNote note{static_cast<int32_t>(p.at), static_cast<int32_t>(p.width), p.textAddress};
    lowest.push_back(note);
  }
  std::stable_sort(lowest.begin(), lowest.end(),
                   [](const PointerNote& a, const PointerNote& b) { return a.at < b.at; });
  int64_t last = -1;
  for (const PointerNote& n : lowest) {
    if (n.at / granule == last) continue;
    last = n.at / granule;
    notes.push_back(n);
  }
}

// Each bank marked and counted in one go; what its codes and pointers take past its end is
// raised after, once every bank is marked. Sets all but the totals of the map.
void markBanks(const PassRecord& record, std::span<const uint8_t> image, const CharTable& table,
               WorkPool* pool, CoverageMap& map, std::vector<uint64_t>& missing) {
  map.byteKind.resize(image.size());
  size_t banks = (image.size() + kBankSize - 1) / kBankSize;
  map.bankBytes.assign(banks, {});
  missing.assign(banks, 0);
  KnownCodes known(table);
  std::vector<std::vector<RecordedPointer>> pointers = pointersByBank(record, image.size(), pool);
  std::vector<std::vector<PointerNote>> notes(banks);
  std::vector<std::vector<RecordedPointer>> spilled(banks);
  std::vector<std::vector<ByteRange>> spilledCodes(banks);
  int32_t granule = std::max(1, record.noteBytes());
  eachBank(image.size(), pool, [&](size_t bank) {
    markBank(record, map.byteKind, bank);
    missing[bank] =
        markMissingCodes(record, image, table, known, map.byteKind, bank, spilledCodes[bank]);
    size_t bankEnd = std::min(image.size(), (bank + 1) * kBankSize);
    markPointers(pointers[bank], map.byteKind, bankEnd, granule, notes[bank], spilled[bank]);
    for (size_t a = bank * kBankSize; a < bankEnd; ++a) {
      ++map.bankBytes[bank][static_cast<size_t>(map.byteKind[a])];
    }
  });
  for (const auto& bankSpill : spilledCodes) {
    for (const ByteRange& r : bankSpill) raise(map, r.begin, r.end, Coverage::kMissingCode);
  }
  for (const auto& bankSpill : spilled) {
    for (const RecordedPointer& p : bankSpill) {
      raise(map, p.at, int64_t{p.at} + p.width, Coverage::kPointer);
    }
  }
  for (const auto& bankNotes : notes) {
    map.pointerNotes.insert(map.pointerNotes.end(), bankNotes.begin(), bankNotes.end());
  }
}

}  // namespace

CoverageMap buildCoverage(const PassRecord& record, std::span<const uint8_t> image,
                          const CharTable& table, const std::vector<ByteRange>& textLike,
                          WorkPool* pool) {
  CoverageMap map;
  std::vector<uint64_t> missing;
  markBanks(record, image, table, pool, map, missing);
  CoverageTotals& totals = map.totals;
  for (uint64_t n : missing) totals.missingCodes += n;
  for (const RecordedSpan& s : record.notes.spans) {
    if (s.kind == SpanKind::kCodeBlock) {
      raise(map, s.begin, s.end, Coverage::kCode);
      ++totals.codeBlocks;
    } else {
      raise(map, s.begin, std::min<int64_t>(s.end, textEnd(image, s.begin)), Coverage::kMissed);
      ++totals.missedTexts;
    }
  }
  for (const ByteRange& r : textLike) {
    auto size = static_cast<int64_t>(map.byteKind.size());
    auto first = map.byteKind.begin() + std::clamp<int64_t>(r.begin, 0, size);
    auto last = map.byteKind.begin() + std::clamp<int64_t>(r.end, 0, size);
    if (std::all_of(first, last, [](Coverage c) { return c == Coverage::kUntouched; })) {
      raise(map, r.begin, r.end, Coverage::kTextLike);
    }
  }
  totals.texts = record.notes.listedTexts;
  totals.pointers = record.notes.pointers;
  for (const auto& counts : map.bankBytes) {
    for (int k = 0; k < kCoverageKinds; ++k) totals.bytes[k] += counts[static_cast<size_t>(k)];
  }
  return map;
}

PixelRows cutIntoPixels(const CoverageBytes& byteKind, int32_t bytesPerPixel, WorkPool* pool) {
  PixelRows rows;
  rows.bytesPerPixel = std::max(1, bytesPerPixel);
  size_t size = byteKind.size();
  auto step = static_cast<size_t>(rows.bytesPerPixel);
  size_t rowStride = (kBankSize + step - 1) / step;
  size_t banks = (size + kBankSize - 1) / kBankSize;
  for (size_t bank = 0; bank < banks; ++bank) {
    size_t bytes = std::min(size, (bank + 1) * kBankSize) - bank * kBankSize;
    rows.rowPixels.push_back(static_cast<int32_t>((bytes + step - 1) / step));
  }
  std::vector<Coverage> spaced(banks * rowStride);
  eachBank(size, pool, [&](size_t bank) {
    size_t begin = bank * kBankSize;
    size_t end = std::min(size, begin + kBankSize);
    Coverage* out = spaced.data() + bank * rowStride;
    for (size_t at = begin; at < end; at += step) {
      *out++ = *std::max_element(
          byteKind.begin() + static_cast<std::ptrdiff_t>(at),
          byteKind.begin() + static_cast<std::ptrdiff_t>(std::min(end, at + step)));
    }
  });
  for (size_t bank = 0; bank < banks; ++bank) {
    auto first = spaced.begin() + static_cast<std::ptrdiff_t>(bank * rowStride);
    rows.pixels.insert(rows.pixels.end(), first, first + rows.rowPixels[bank]);
  }
  return rows;
}
