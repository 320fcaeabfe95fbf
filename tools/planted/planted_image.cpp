/*
 * Builds a test image from a seeded random generator and records where each text and pointer was
 * put. plantImage first covers the image with filler that imitates the requested kind of program,
 * then goes through it in 64 KiB regions, and plantRegion lays a block of texts, a pointer table,
 * decoys and code pointers over the filler. Planter holds the image, the generator and a map of
 * planted bytes that code pointers must not overwrite. ownCodes and codesOfTable supply the codes
 * the texts are drawn from.
 */
#include "planted_image.h"

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <sstream>

namespace {

constexpr uint32_t kRegion = 0x10000;

// One byte of an instruction: low, low + step, ..., high; a fixed byte when low == high.
// A step of 0 ends the instruction.
struct ByteRange {
  // Default elements have step 0 and so mark the end of a shape. A literal zero byte must
  // therefore be written {0, 0, 1}.
  uint8_t low = 0, high = 0, step = 0;
};
using X86Shape = std::array<ByteRange, 6>;

// x86 code of the kinds a PC-98 program holds: mov r16 imm16, mov, call, jz/jnz, ret,
// push, int 21h, zeros, add sp, mov [imm16] imm16, cmp al.
constexpr std::array<X86Shape, 12> kX86Shapes{{
    {{{0xB8, 0xBF, 1}, {0, 255, 1}, {0, 255, 1}}},
    {{{0x8B, 0x8B, 1}, {0, 255, 1}}},
    {{{0x89, 0x89, 1}, {0x40, 0x7F, 1}, {0, 16, 1}}},
    {{{0xE8, 0xE8, 1}, {0, 255, 1}, {0, 255, 1}}},
    {{{0x74, 0x75, 1}, {0, 40, 1}}},
    {{{0xC3, 0xC3, 1}}},
    {{{0x50, 0x5F, 1}}},
    {{{0xCD, 0xCD, 1}, {0x21, 0x21, 1}}},
    {{{0, 0, 1}, {0, 0, 1}}},
    {{{0x83, 0x83, 1}, {0xC4, 0xC4, 1}, {2, 16, 2}}},
    {{{0xC7, 0xC7, 1}, {0x06, 0x06, 1}, {0, 255, 1}, {0, 3, 1}, {0, 9, 1}, {0, 0, 1}}},
    {{{0x3C, 0x3C, 1}, {0x20, 0x7A, 1}}},
}};

// Upper-case hexadecimal padded with zeros: hexKey(0x0A, 2) gives "0A". Digits above the requested
// count are dropped.
std::string hexKey(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// Holds the state of one image while it is built. Every random choice draws from the one rng, so
// adding, removing or reordering a draw changes everything planted after it for the same seed.
struct Planter {
  const PlantRequest& request;
  const TextCodes& codes;
  std::mt19937 rng;
  PlantedImage out;
  std::vector<uint8_t> used;  // bytes that something planted holds
  uint32_t load = 0;          // X68000: the program's load address less its header

  Planter(const PlantRequest& s, const TextCodes& c) : request(s), codes(c), rng(s.seed) {}

  // Both bounds are included, and lo must not exceed hi. Callers that subtract from a size have to
  // make sure of that first.
  uint32_t pick(uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
  }
  bool chance(int percent) { return pick(0, 99) < static_cast<uint32_t>(percent); }

  int width() const {
    return request.kind == PlantedKind::kPc98 ? 2 : request.kind == PlantedKind::kX68000 ? 4 : 3;
  }
  bool bigEndian() const { return request.kind == PlantedKind::kX68000; }

  // Turns a file offset into the number the program would store. For PC-98, offset 0x21234 in
  // segment 0x20000 with loadOffset 0x100 becomes 0x1334; for linear24, offset 0x1234 becomes
  // 0xC01234.
  uint32_t valueOf(uint32_t offset, uint32_t segment, uint32_t loadOffset) const {
    switch (request.kind) {
      case PlantedKind::kPc98:
        return offset - segment + loadOffset;
      case PlantedKind::kX68000:
        return offset + load;
      case PlantedKind::kLinear24:
        return offset + 0xC00000;
    }
    return offset;
  }

  void put(uint32_t at, uint32_t value, int bytes, bool big) {
    for (int i = 0; i < bytes; ++i) {
      // Big-endian puts the highest byte first: 3 bytes of 0x123456 use shifts 16, 8, 0 and give
      // 12 34 56; little-endian uses 0, 8, 16. Bits above the requested bytes are lost.
      int shift = 8 * (big ? bytes - 1 - i : i);
      out.bytes[at + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> shift);
      used[at + static_cast<uint32_t>(i)] = 1;
    }
  }
  bool free(uint32_t from, uint32_t to) const {
    if (to > out.bytes.size()) return false;
    return std::all_of(used.begin() + from, used.begin() + to, [](uint8_t u) { return u == 0; });
  }

  void fillX86(uint32_t from, uint32_t to) {
    // The longest shape has 6 bytes, so this margin lets a whole instruction be written without a
    // check per byte. The few bytes left at the end keep their old value.
    for (uint32_t at = from; at + 6 < to;) {
      const X86Shape& shape = kX86Shapes[pick(0, static_cast<uint32_t>(kX86Shapes.size()) - 1)];
      for (const ByteRange& range : shape) {
        if (range.step == 0) break;
        out.bytes[at++] = range.low == range.high ? range.low : drawn(range);
      }
    }
  }

  uint8_t drawn(const ByteRange& range) {
    // Counts the steps so that only reachable values are drawn: {2, 16, 2} has 7 steps, and a draw
    // of 3 gives 8. Callers must have ruled out step 0, which would divide by zero.
    uint32_t steps = (range.high - range.low) / range.step;
    return static_cast<uint8_t>(range.low + pick(0, steps) * range.step);
  }

  void fill68000(uint32_t from, uint32_t to) {
    // 68000 instructions start at even addresses, so an odd start moves up by one. Each case below
    // writes whole words, which keeps at even.
    uint32_t at = from + (from & 1);
    auto word = [&](uint32_t w) {
      out.bytes[at] = static_cast<uint8_t>(w >> 8);
      out.bytes[at + 1] = static_cast<uint8_t>(w);
      at += 2;
    };
    // The longest case writes three words, 6 bytes, so it ends before to.
    while (at + 8 < to) {
      switch (pick(0, 9)) {
        case 0:
          word(0x4E75);
          break;
        case 1:
          word(0x4E56);
          word(0x10000 - pick(2, 64) * 2);
          break;
        case 2:
          word(0x7000 | pick(0, 7) << 9 | pick(0, 255));
          break;
        case 3:
          word(0x6100);
          word(pick(0, 0xFFFF) & ~1u);
          break;
        case 4: {
          // An address in the same range as real text addresses, but not recorded as a pointer, so
          // a finder cannot rely on the value alone.
          uint32_t a = load + pick(0, 0x80000);
          word(0x4EB9);
          word(a >> 16);
          word(a & 0xFFFF);
          break;
        }
        case 5:
          word(0x3028 | pick(0, 7));
          word(pick(0, 64));
          break;
        case 6:
          word(0x0000);
          break;
        case 7:
          word(0x2F00 | pick(0, 7));
          break;
        case 8:
          word(0x6700 | pick(2, 60));
          break;
        default:
          word(0x4A80 | pick(0, 7));
          word(0x4E71);
          break;
      }
    }
  }

  void fillData(uint32_t from, uint32_t to) {
    for (uint32_t at = from; at < to; ++at) {
      // The second chance is drawn only when the first fails: 25% zeros, 22.5% small values (30%
      // of the other 75%) and 52.5% any byte.
      out.bytes[at] = chance(25)   ? 0
                      : chance(30) ? static_cast<uint8_t>(pick(1, 16))
                                   : static_cast<uint8_t>(pick(0, 255));
    }
  }

  void fill(uint32_t from, uint32_t to) {
    switch (request.kind) {
      case PlantedKind::kPc98:
        fillX86(from, to);
        break;
      case PlantedKind::kX68000:
        fill68000(from, to);
        break;
      case PlantedKind::kLinear24:
        fillData(from, to);
        break;
    }
    for (int n = 0; n < 2; ++n) {  // runs of zeros among the code
      uint32_t length = pick(16, 256);
      // A range too short for the run is skipped; otherwise to - length - 1 below would wrap
      // around.
      if (to - from <= length + 16) continue;
      uint32_t at = pick(from, to - length - 1);
      std::fill(out.bytes.begin() + at, out.bytes.begin() + at + length, 0);
    }
  }

  // One text of codes, ended by 0x00, at at; returns its end.
  uint32_t writeText(uint32_t at) {
    // Counts codes, not bytes. With two-byte codes, 40 of them and the terminator take 81 bytes.
    uint32_t length = pick(3, 40);
    for (uint32_t i = 0; i < length; ++i) {
      // A line break is neither the first nor the last code of a text, so it always stands between
      // others.
      if (codes.lineBreak && i > 0 && i + 1 < length && chance(5)) {
        out.bytes[at++] = 0x0A;
      } else if (!codes.twoByte.empty() && (codes.oneByte.empty() || chance(70))) {
        uint16_t code = codes.twoByte[pick(0, static_cast<uint32_t>(codes.twoByte.size() - 1))];
        out.bytes[at++] = static_cast<uint8_t>(code >> 8);
        out.bytes[at++] = static_cast<uint8_t>(code);
      } else {
        out.bytes[at++] = static_cast<uint8_t>(
            codes.oneByte[pick(0, static_cast<uint32_t>(codes.oneByte.size() - 1))]);
      }
    }
    out.bytes[at++] = 0;
    return at;
  }

  // count texts one after another from at; returns their starts and marks their bytes.
  std::vector<uint32_t> writeBlock(uint32_t& at, uint32_t count, uint32_t limit) {
    std::vector<uint32_t> starts;
    // The 100 bytes of room exceed the longest text, 81 bytes, so no text passes limit. The block
    // may end with fewer than count texts, and callers must check its size.
    for (uint32_t i = 0; i < count && at + 100 < limit; ++i) {
      starts.push_back(at);
      uint32_t end = writeText(at);
      std::fill(used.begin() + at, used.begin() + end, 1);
      at = end;
    }
    out.texts.insert(out.texts.end(), starts.begin(), starts.end());
    return starts;
  }

  void zeros(uint32_t& at, uint32_t count) {
    std::fill(out.bytes.begin() + at, out.bytes.begin() + at + count, 0);
    std::fill(used.begin() + at, used.begin() + at + count, 1);
    at += count;
  }

  // The texts of a table: in order, a few neighbours swapped, one named twice.
  std::vector<uint32_t> tableOrder(std::vector<uint32_t> texts) {
    // A text can move more than one place when neighbouring swaps both happen: A B C becomes B A C
    // and then B C A. The list is a copy, so the caller's stays in address order.
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
      if (chance(5)) std::swap(texts[i], texts[i + 1]);
    }
    if (texts.size() > 4) {
      // The repeated entry is never put first. A table of more than 4 texts thus gets one entry
      // more than it has texts.
      texts.insert(texts.begin() + pick(1, static_cast<uint32_t>(texts.size() - 1)),
                   texts[pick(0, static_cast<uint32_t>(texts.size() - 1))]);
    }
    return texts;
  }

  uint32_t writeTable(uint32_t at, const std::vector<uint32_t>& texts, uint32_t stride,
                      uint32_t segment, uint32_t loadOffset) {
    for (uint32_t text : tableOrder(texts)) {
      put(at, valueOf(text, segment, loadOffset), width(), bigEndian());
      // With the wider stride, the bytes after the pointer hold a small number from 0 to 3, like a
      // field stored beside it.
      if (stride > static_cast<uint32_t>(width()))
        put(at + width(), pick(0, 3), static_cast<int>(stride) - width(), bigEndian());
      out.tablePointers.push_back({at, text});
      at += stride;
    }
    return at;
  }

  // Values into the middle of texts, and a run of small numbers: tables that are not.
  uint32_t writeDecoys(uint32_t at, const std::vector<uint32_t>& texts, uint32_t stride,
                       uint32_t segment, uint32_t loadOffset) {
    for (size_t i = 0; i < 8 && i < texts.size(); ++i) {
      // A text has at least 3 codes, so 1 or 2 bytes past its start is still inside it, before the
      // terminator. These entries are not added to tablePointers, so a draft that activates them
      // gains no match.
      uint32_t inside = texts[i] + pick(1, 2);
      put(at, valueOf(inside, segment, loadOffset), width(), bigEndian());
      if (stride > static_cast<uint32_t>(width()))
        put(at + width(), 0, static_cast<int>(stride) - width(), bigEndian());
      at += stride;
    }
    at += 16;
    // With step 4 and first 10 the run is 10, 14, ... 46; step 0 repeats one number ten times.
    uint32_t step = pick(0, 16), first = pick(0, 64);
    for (uint32_t i = 0; i < 10; ++i) {
      put(at, first + i * step, width(), bigEndian());
      at += static_cast<uint32_t>(width());
    }
    return at;
  }

  void writeCodePointers(uint32_t from, uint32_t to, const std::vector<uint32_t>& texts,
                         uint32_t segment, uint32_t loadOffset) {
    if (request.kind == PlantedKind::kLinear24) return;
    for (uint32_t text : texts) {
      // Tries up to 20 random places and takes the first where nothing is planted. If all are
      // taken, the text gets no code pointer and none is recorded.
      for (int attempt = 0; attempt < 20; ++attempt) {
        uint32_t at = pick(from, to - 8);
        if (request.kind == PlantedKind::kX68000) at &= ~1u;
        uint32_t length = request.kind == PlantedKind::kPc98 ? 3 : 6;
        if (!free(at, at + length)) continue;
        if (request.kind == PlantedKind::kPc98) {
          put(at, 0xB8 + pick(0, 7), 1, false);
          put(at + 1, valueOf(text, segment, loadOffset), 2, false);
          // The recorded address is that of the operand, past the one-byte opcode here and past
          // the two-byte opcode of the X68000 form.
          out.codePointers.push_back({at + 1, text});
        } else {
          put(at, 0x41F9 | pick(0, 6) << 9, 2, true);
          put(at + 2, valueOf(text, segment, loadOffset), 4, true);
          out.codePointers.push_back({at + 2, text});
        }
        break;
      }
    }
  }

  void plantRegion(uint32_t segment, uint32_t end, bool loose) {
    uint32_t loadOffset = request.kind == PlantedKind::kPc98 ? pick(0, 0x20) * 16 : 0;
    // Stopping loadOffset bytes short keeps PC-98 values within 16 bits: with loadOffset 0x200
    // texts end before segment + 0xFE00, whose value would be 0x10000.
    uint32_t limit =
        request.bigTable != 0 ? request.size : std::min(end, segment + kRegion - loadOffset);
    uint32_t at = segment + pick(0x800, 0x2000);
    if (chance(50)) zeros(at, pick(2, 32));
    uint32_t count = request.bigTable != 0 ? request.bigTable : pick(20, 60);
    // Leaves 0x4000 bytes before limit for the table, decoys and code pointers that follow the
    // texts.
    std::vector<uint32_t> block = writeBlock(at, count, limit - 0x4000);
    // The split below takes the last two texts off the block, so it needs enough of them. Texts
    // already written stay in the image without a pointer.
    if (block.size() < 6) return;
    if (chance(50)) zeros(at, pick(1, 16));
    // The last texts of a block are named from code only.
    std::vector<uint32_t> inTable(block.begin(), block.end() - 2);
    std::vector<uint32_t> fromCode(block.end() - 2, block.end());
    // Every fifth table text is named from code as well: 18 table texts add numbers 0, 5, 10 and
    // 15 to the two named from code only.
    for (size_t i = 0; i < inTable.size(); i += 5) fromCode.push_back(inTable[i]);
    uint32_t table = at + pick(0x40, 0x200);
    uint32_t stride = static_cast<uint32_t>(width()) *
                      (request.kind == PlantedKind::kLinear24 || chance(50) ? 1 : 2);
    uint32_t tableEnd = writeTable(table, inTable, stride, segment, loadOffset);
    uint32_t decoysEnd =
        writeDecoys(tableEnd + pick(0x40, 0x100), block, stride, segment, loadOffset);
    uint32_t code = decoysEnd + 0x40;
    if (loose && code + 0x1000 < limit) {
      // These six texts stand alone between zeros, and no pointer to them is planted. Lowering
      // limit afterwards keeps code pointers out of their range.
      uint32_t looseAt = limit - 0x800;
      zeros(looseAt, 8);
      writeBlock(looseAt, 6, limit);
      zeros(looseAt, 8);
      limit -= 0x800;
    }
    if (code + 0x200 < limit) writeCodePointers(code, limit, fromCode, segment, loadOffset);
  }
};

std::string tableLine(uint32_t code, int digits, const std::string& text) {
  return hexKey(code, digits) + "=" + text + "\r\n";
}

}  // namespace

const char* kindName(PlantedKind kind) {
  switch (kind) {
    case PlantedKind::kPc98:
      return "PC-98";
    case PlantedKind::kX68000:
      return "X68000";
    case PlantedKind::kLinear24:
      return "24-bit";
  }
  return "";
}

TextCodes ownCodes() {
  TextCodes codes;
  codes.tableFile = "00=<END>\r\n0A=<BR>\r\n";
  codes.lineBreak = true;
  for (uint32_t c = 0x20; c <= 0x7E; ++c) {
    codes.oneByte.push_back(static_cast<uint16_t>(c));
    codes.tableFile += tableLine(c, 2, std::string(1, static_cast<char>(c)));
  }
  for (uint32_t c = 0xA1; c <= 0xDF; ++c) {
    codes.oneByte.push_back(static_cast<uint16_t>(c));
    codes.tableFile += tableLine(c, 2, std::string(1, static_cast<char>(c)));
  }
  auto row = [&](uint32_t from, uint32_t to) {
    for (uint32_t c = from; c <= to; ++c) {
      // No Shift_JIS two-byte code ends in 7F, so the rows that span it, such as 8340 to 8396,
      // leave it out.
      if ((c & 0xFF) == 0x7F) continue;
      codes.twoByte.push_back(static_cast<uint16_t>(c));
      codes.tableFile +=
          tableLine(c, 4, std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)});
    }
  };
  row(0x829F, 0x82F1);  // hiragana
  row(0x8340, 0x8396);  // katakana
  row(0x889F, 0x88FC);  // kanji
  row(0x8940, 0x89FC);
  row(0xE040, 0xE0FC);
  return codes;
}

TextCodes codesOfTable(const std::string& tableFile) {
  TextCodes codes;
  codes.tableFile = tableFile;
  std::istringstream lines(tableFile);
  std::string line;
  // Sets drop repeated keys and sort the codes, so the order of lines in the table file does not
  // change which code a draw picks.
  std::set<uint16_t> one, two;
  while (std::getline(lines, line)) {
    size_t equals = line.find('=');
    if ((equals != 2 && equals != 4) || line.size() <= equals + 1 || line[equals + 1] == '\r')
      continue;
    uint32_t code = 0;
    bool hex = true;
    for (size_t i = 0; i < equals; ++i) {
      // Setting bit 0x20 turns A-F into a-f and leaves digits as they are.
      char c = static_cast<char>(line[i] | 0x20);
      hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
      code = code * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    if (!hex) continue;
    uint8_t lead = static_cast<uint8_t>(code >> 8);
    // A two-byte code needs a lead of 80-9F or from E0 up, and a second byte from 40 up: 829F
    // passes. One-byte codes in those lead ranges are refused below, so a text never holds a lone
    // lead byte.
    bool isLead = (lead >= 0x80 && lead <= 0x9F) || lead >= 0xE0;
    if (code >= 0x100 && isLead && (code & 0xFF) >= 0x40) {
      two.insert(static_cast<uint16_t>(code));
    } else if (code < 0x100 && (code >= 0x20 && code != 0x7F) && !(code >= 0x80 && code <= 0x9F) &&
               code < 0xE0) {
      one.insert(static_cast<uint16_t>(code));
    } else if (code == 0x0A) {
      codes.lineBreak = true;
    }
  }
  codes.oneByte.assign(one.begin(), one.end());
  codes.twoByte.assign(two.begin(), two.end());
  return codes;
}

PlantedImage plantImage(const PlantRequest& request, const TextCodes& codes) {
  Planter planter(request, codes);
  planter.out.bytes.assign(request.size, 0);
  // The filler leaves used at 0, so it counts as free space for code pointers.
  planter.used.assign(request.size, 0);
  planter.load = (planter.pick(0x10, 0x800) << 12) - 0x40;
  // Must come before any planting, because filler is written without looking at used and would
  // destroy texts and tables.
  planter.fill(0, request.size);
  int region = 0;
  // A last piece shorter than 0x8000 gets filler only: size 0x18000 has two planted regions,
  // 0x17FFF just one.
  for (uint32_t segment = 0; segment + 0x8000 <= request.size; segment += kRegion, ++region) {
    planter.plantRegion(segment, std::min(request.size, segment + kRegion), region % 4 == 1);
    if (request.bigTable != 0) break;
  }
  std::sort(planter.out.texts.begin(), planter.out.texts.end());
  return std::move(planter.out);
}
