// A long script in chunks that end where a piece of a line ends, so that the lines of each
// chunk are found on a thread of their own and come out as one reading of the file gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_reader.h"

// A line of a chunk that runs a command, as the chunk's preparation found it.
struct PreparedLine {
  enum Kind : uint8_t { kRaw, kRawLogical, kOther };

  uint32_t at;    // where the line (kOther) or its label (a pointer line) begins
  int32_t first;  // a pointer line's two numbers
  int32_t text;
  uint16_t size;  // the size of the line (a piece at most), or of its label
  Kind kind;
  bool copied;     // the text lies in the chunk's copies, not in its bytes
  bool wholeLine;  // false for a piece of a line too long for one, not its last
};

// The texts that prepared lines lie in: a chunk's bytes and its copies.
struct LineTexts {
  std::string_view bytes;
  std::string_view copies;

  std::string_view of(const PreparedLine& line) const {
    return (line.copied ? copies : bytes).substr(line.at, line.size);
  }
};

// The prepared form of a pointer line whose label lies in home (the 39 characters of it
// that an entry keeps).
PreparedLine preparePointerLine(bool logical, int32_t first, int32_t text, std::string_view label,
                                std::string_view home);

// Pointer lines counted: how many, how many of them are RAW_LOGICAL, and the bytes their
// labels take in a list (PointerList::labelBytes).
struct PointerCounts {
  size_t lines = 0;
  size_t logical = 0;
  size_t labelBytes = 0;

  void add(const PreparedLine& line, std::string_view label);
};

// Reserves n + 25%, so that the next chunk, a little longer, does not reallocate.
template <typename Array>
void reserveWithSlack(Array& array, size_t n) {
  if (array.capacity() < n) array.reserve(n + n / 4);
}

struct ScriptChunk {
  std::string bytes;   // as the file holds them
  bool last = false;   // its end is the end of the file
  std::string copies;  // the pieces that held a CR, as read
  std::vector<PreparedLine> lines;
  PointerCounts leading;       // of the lines in front of its first other line, or of all
  bool stops = false;          // no line after its lines is read
  std::exception_ptr failure;  // met while reading or preparing, after its lines

  LineTexts texts() const { return {bytes, copies}; }
  std::string_view textOf(const PreparedLine& line) const { return texts().of(line); }
};

// Cuts a file into chunks of about chunkSize bytes, each ending after its last LF or, in a
// longer line, after its last whole piece: a piece begins there whatever came before.
class ChunkCutter {
 public:
  ChunkCutter(TextReader& reader, size_t chunkSize, size_t pieceSize)
      : reader_(reader), chunkSize_(chunkSize < 1 ? 1 : chunkSize), pieceSize_(pieceSize) {}

  // Reads the next chunk into chunk.bytes and chunk.last; false when the file has no
  // bytes left.
  bool next(ScriptChunk& chunk);

 private:
  TextReader& reader_;
  size_t chunkSize_;
  size_t pieceSize_;
  std::string carry_;  // read past the last cut
  bool done_ = false;
};

// Sets the chunk's lines (those that run a command), copies, leading counts and stops, as
// reading the file would; a throw goes into failure.
void prepareChunk(ScriptChunk& chunk, size_t pieceSize);
