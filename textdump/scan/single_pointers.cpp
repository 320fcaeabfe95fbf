/*
 * Three searches read the same field under the given mappings and append to one list: x86
 * operands, 68000 operands and plain aligned words. Each passes over bytes that a table or a
 * well-decoded text already holds. The list is then sorted by address and cut to one pointer per
 * address, so the order of the searches does not show in the result.
 */
#include "scan/single_pointers.h"

#include <algorithm>

namespace {

// The segment starts at file offset -k, modulo 2^32. With k = 0xFFFF0000 it starts at 0x10000: at
// 0x12345 the difference is 0x2345, inside, while 0xFFFF wraps to 0xFFFFFFFF, outside.
bool inWindow(const Mapping& mapping, uint32_t at) {
  return at - (0u - mapping.k) <= 0xFFFF;
}

void findX86(const ScanField& field, const std::vector<Mapping>& mappings, const TakenBytes& taken,
             std::vector<SinglePointer>& found) {
  std::vector<Mapping> near;
  for (const Mapping& m : mappings) {
    if (m.width == 2 && !m.bigEndian) near.push_back(m);
  }
  if (near.empty()) return;
  // Steps by single bytes because an x86 instruction may begin at any address.
  for (uint32_t at = field.begin; at + 3 <= field.end; ++at) {
    uint8_t op = field.image[at];
    if ((op < 0xB8 || op > 0xBF) && op != 0x68) continue;
    if (taken.holds(at, at + 3)) continue;
    uint32_t value = readValue(field.image, at + 1, 2, false);
    for (const Mapping& m : near) {
      uint32_t offset = 0;
      if (inWindow(m, at) && field.lands(value, m.k, offset) && field.texts.startsText(offset)) {
        found.push_back({at + 1, offset, true, false});
        break;
      }
    }
  }
}

// The mask 0xF1FF clears the three bits of the address register, so 0x43F9 (lea to A1) matches
// 0x41F9 as A0 does; the last two opcodes have no such field.
bool is68000Load(uint16_t op) {
  return (op & 0xF1FF) == 0x41F9 || (op & 0xF1FF) == 0x207C || op == 0x4879 || op == 0x2F3C;
}

void find68000(const ScanField& field, const std::vector<Mapping>& mappings,
               const TakenBytes& taken, std::vector<SinglePointer>& found) {
  std::vector<Mapping> absolute;
  for (const Mapping& m : mappings) {
    if (m.width == 4 && m.bigEndian) absolute.push_back(m);
  }
  if (absolute.empty()) return;
  // 68000 instructions lie at even addresses, so an odd begin moves up by one; 6 bytes are the
  // opcode word and its 32-bit operand.
  for (uint32_t at = field.begin + (field.begin & 1); at + 6 <= field.end; at += 2) {
    if (!is68000Load(static_cast<uint16_t>(readValue(field.image, at, 2, true)))) continue;
    if (taken.holds(at, at + 6)) continue;
    uint32_t value = readValue(field.image, at + 2, 4, true);
    for (const Mapping& m : absolute) {
      uint32_t offset = 0;
      if (field.lands(value, m.k, offset)) {
        found.push_back({at + 2, offset, true, true});
        break;
      }
    }
  }
}

// A plain value is sure among data: the words beside it are zeros or values like it. In
// code, "xx yy 00 00" that happens to be a text's offset is common.
bool amongData(const ScanField& field, const std::vector<uint32_t>& landed, uint32_t at) {
  auto quiet = [&](uint32_t word) {
    // A word that runs past the image counts as quiet, so a value at the very end is judged by its
    // other neighbour.
    if (word + 4 > field.image.size()) return true;
    return readValue(field.image, word, 4, false) == 0 ||
           std::binary_search(landed.begin(), landed.end(), word);
  };
  return (at < 4 || quiet(at - 4)) && quiet(at + 4);
}

void findPlain(const ScanField& field, const std::vector<Mapping>& mappings,
               const TakenBytes& taken, std::vector<SinglePointer>& found) {
  for (const Mapping& m : mappings) {
    // A value that is its text's own offset; under a load address, values in code that
    // land on a text by chance are as common as pointers outside tables.
    if (m.k != 0) continue;
    // Two passes, since a value is judged by the one after it too: landed must be complete first.
    // It is filled in rising order, as the binary search in amongData needs, and offsets runs
    // parallel to it.
    std::vector<uint32_t> landed;
    std::vector<uint32_t> offsets;
    for (uint32_t at = (field.begin + 3) & ~3u; at + 4 <= field.end; at += 4) {
      uint32_t value = readValue(field.image, at, 4, m.bigEndian);
      uint32_t offset = 0;
      // With k at 0 this drops zero words, which would otherwise be read as pointers to offset 0.
      if (value == m.k || !field.lands(value, m.k, offset)) continue;
      const DetectedText* text = field.texts.textHolding(offset);
      if (!field.texts.startsText(offset) || text->bad != 0 || taken.holds(at, at + 4)) continue;
      landed.push_back(at);
      offsets.push_back(offset);
    }
    for (size_t i = 0; i < landed.size(); ++i) {
      found.push_back({landed[i], offsets[i], false, amongData(field, landed, landed[i])});
    }
  }
}

}  // namespace

// Keeps a reference to texts, which must outlive this object, but copies the table ranges.
TakenBytes::TakenBytes(const std::vector<FoundTable>& tables, const TextMap& texts)
    : texts_(texts) {
  for (const FoundTable& t : tables) tables_.emplace_back(t.address, t.endAddress());
  std::sort(tables_.begin(), tables_.end());
}

bool TakenBytes::holds(uint32_t from, uint32_t to) const {
  // Finds the first table that starts at or after to; only the one before it can overlap, as kept
  // tables share no bytes. With a table at [0x100, 0x110), the query [0x10E, 0x111) is taken and
  // [0x110, 0x113) is not.
  auto next = std::lower_bound(tables_.begin(), tables_.end(), std::make_pair(to, 0u));
  if (next != tables_.begin() && std::prev(next)->second > from) return true;
  for (uint32_t at = from; at < to; ++at) {
    const DetectedText* text = texts_.textHolding(at);
    if (text != nullptr && text->bad == 0 && text->exactStart) return true;
  }
  return false;
}

std::vector<SinglePointer> findSinglePointers(const ScanField& field,
                                              const std::vector<Mapping>& mappings,
                                              const TakenBytes& taken) {
  std::vector<SinglePointer> found;
  findX86(field, mappings, taken, found);
  find68000(field, mappings, taken, found);
  findPlain(field, mappings, taken, found);
  // unique compares neighbours only, so equal addresses from different searches must first be
  // brought together.
  std::sort(found.begin(), found.end(),
            [](const SinglePointer& a, const SinglePointer& b) { return a.address < b.address; });
  // A value read both as an operand and as a plain value is one pointer.
  found.erase(std::unique(found.begin(), found.end(),
                          [](const SinglePointer& a, const SinglePointer& b) {
                            return a.address == b.address;
                          }),
              found.end());
  return found;
}
