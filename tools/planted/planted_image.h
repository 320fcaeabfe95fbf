// Images with texts and pointers planted where the generator knows them, for the tests and
// the benchmark of FIND_POINTERS: three kinds of program, code-like filler, runs of zeros,
// tables that name their texts out of order and one of them twice, and decoy tables.
// The same seed gives the same bytes on every machine (std::mt19937 only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class PlantedKind {
  kPc98,     // 16-bit little-endian near pointers in 64 KiB segments, stride 2 or 4, mov imm16
  kX68000,   // 32-bit big-endian absolute addresses, stride 4 or 8, lea (xxx).l
  kLinear24  // 24-bit little-endian, value = offset + C00000, stride 3
};

const char* kindName(PlantedKind kind);

// The codes a text may be made of, and the table file that names them.
struct TextCodes {
  std::vector<uint16_t> oneByte;  // besides the terminator
  std::vector<uint16_t> twoByte;
  bool lineBreak = false;  // 0A is named
  std::string tableFile;   // contents of the table file
};

// A table of the generator's own, in the Shift_JIS table format: ASCII, half-width kana,
// hiragana, katakana and a few rows of kanji, <BR> and <END>.
TextCodes ownCodes();
// The codes that the keys of a table file name (2 and 4 hexadecimal digits).
TextCodes codesOfTable(const std::string& tableFile);

struct PlantedPointer {
  uint32_t address;  // of the value
  uint32_t text;     // file offset of the text it names
};

struct PlantedImage {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> texts;  // every planted text's start, increasing
  std::vector<PlantedPointer> tablePointers;
  std::vector<PlantedPointer> codePointers;
};

struct PlantRequest {
  PlantedKind kind = PlantedKind::kPc98;
  uint32_t size = 0x40000;
  uint32_t seed = 1;
  // One table of this many entries takes the place of the usual many small ones (0: many).
  uint32_t bigTable = 0;
};

PlantedImage plantImage(const PlantRequest& request, const TextCodes& codes);

// How a draft script fares against what was planted.
struct DraftFigures {
  size_t tablePointers = 0, tablePointersFound = 0;  // exact pointer and text
  size_t activeLines = 0, activeReal = 0;            // active pointer lines, planted ones
  size_t texts = 0, textsListed = 0;                 // planted texts, those listed
  size_t listed = 0, listedPlanted = 0;              // listed texts, planted ones
  size_t codePointers = 0, codePointersFound = 0;    // active or as comments
  void add(const DraftFigures& other);
};

// Reads the pointer lines of draft (BASE_SET, RAW_OFFSET, RAW_INDEX, RAW, RAW_LOGICAL and
// the "; RAW" comments) as DUMP_TEXT would, and compares them with image.
DraftFigures judgeDraft(const PlantedImage& image, const std::string& draft);

double percent(size_t part, size_t whole);
