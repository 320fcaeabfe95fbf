#include "text/char_table.h"

#include <cstring>

#include "io/reports.h"
#include "io/text_reader.h"
#include "text/hex_digit.h"

namespace {

// Lines are taken this many bytes at a time; the rest of a longer line is judged as a
// line of its own.
constexpr size_t kPieceSize = 255;

bool isAsciiAlnum(int c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The key width is where the first "=" stands among the indexes 2, 4, 6 and 8.
size_t keyWidth(std::string_view line) {
  for (size_t width = 2; width <= 8; width += 2) {
    if (width < line.size() && line[width] == '=') return width;
  }
  return 0;
}

// Stores one entry line; a line that is no valid entry, or whose key has no slot,
// changes nothing.
TableLine storeEntry(CharTable& table, std::string_view line, uint32_t& key) {
  line = line.substr(0, line.find('\0'));  // the line is a C string to the file's reader
  size_t width = keyWidth(line);
  if (width == 0) return TableLine::kNoEqualsSign;
  for (size_t i = 0; i < width; ++i) {
    int digit = hexDigitValue(line[i]);
    if (digit < 0) return TableLine::kNotHex;
    key = key << 4 | static_cast<uint32_t>(digit);
  }
  if (key > 0xFFFF) return TableLine::kNoSlot;
  std::string_view text = line.substr(width + 1);
  text = text.substr(0, text.find_first_of("\r\n"));
  table.set(static_cast<uint16_t>(key), text);
  if (text.empty()) return TableLine::kEmptied;
  return text.size() > CharTable::kMaxText ? TableLine::kCut : TableLine::kStored;
}

}  // namespace

// Only the lengths need a start value: a slot's bytes are read up to its length alone.
CharTable::CharTable() : texts_(new char[kSlots * kSlotSize]), lengths_(new uint8_t[kSlots]()) {}

void CharTable::set(uint16_t code, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  char* slot = &texts_[static_cast<size_t>(code) * kSlotSize];
  if (!text.empty()) std::memcpy(slot, text.data(), text.size());
  slot[text.size()] = '\0';
  lengths_[code] = static_cast<uint8_t>(text.size());
}

void CharTable::clear() {
  std::memset(lengths_.get(), 0, kSlots);
}

TableLoad loadTable(CharTable& table, const std::string& path, Channels& io,
                    const TableLineSeen& seen) {
  std::unique_ptr<TextReader> reader = TextReader::open(path);
  if (reader == nullptr) {
    reportTableNotFound(io.console, path);
    io.fail();
    return TableLoad::kNotFound;
  }
  if (!io.outText.protectInput(reader->identity())) return TableLoad::kIsListing;
  table.clear();
  reader->skipByteOrderMark();
  std::string line;
  for (int next = reader->peek(); next >= 0; next = reader->peek()) {
    reader->readPiece(line, kPieceSize);
    uint32_t key = 0;
    TableLine fate = isAsciiAlnum(next) ? storeEntry(table, line, key) : TableLine::kNotAnEntry;
    if (seen) seen(line, fate, key);
  }
  return reader->failed() ? TableLoad::kUnreadable : TableLoad::kLoaded;
}
