// A long script read in chunks that each end where a piece of a line ends, so that the
// lines of every chunk can be found apart from the others (on many threads at once) and
// still come out exactly as one reading of the whole file gives them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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

struct ScriptChunk {
  std::string bytes;   // as the file holds them
  bool last = false;   // its end is the end of the file
  std::string copies;  // the pieces that held a CR, as read
  std::vector<PreparedLine> lines;
  size_t pointers = 0;    // lines that are pointer lines
  size_t labelBytes = 0;  // the room their labels take in a list
  // The pointer lines in front of its first other line (all of them when there is none):
  // how many, how many of them are RAW_LOGICAL, and the room their labels take in a list.
  size_t leading = 0;
  size_t leadingLogical = 0;
  size_t leadingLabelBytes = 0;
  bool stops = false;          // no line after its lines is read
  std::exception_ptr failure;  // met while reading or preparing, after its lines

  std::string_view textOf(const PreparedLine& line) const {
    return std::string_view(line.copied ? copies : bytes).substr(line.at, line.size);
  }
};

// Cuts a file into chunks of about chunkSize bytes. A chunk ends after its last LF, or,
// in a line longer than the chunk, after the last whole piece of pieceSize characters: a
// piece begins at either place whatever came before.
class ChunkCutter {
 public:
  // source(to, count) takes up to count bytes of the file as they are, fewer only at its end.
  using Source = std::function<size_t(char*, size_t)>;
  ChunkCutter(Source source, size_t chunkSize, size_t pieceSize)
      : source_(std::move(source)),
        chunkSize_(chunkSize < 1 ? 1 : chunkSize),
        pieceSize_(pieceSize) {}

  // Reads the next chunk into chunk.bytes and chunk.last; false when the file has no
  // bytes left.
  bool next(ScriptChunk& chunk);

  // The same chunks as count calls of next() give, cut apart on many threads, from the
  // bytes that the source would give next (read holds them; at least count chunk sizes):
  // planApart tells whether they can be (every chunk size of them holds a LF), then
  // cutApart(i, chunk) on any threads for every i below count, then finishApart, which
  // returns how many bytes of read were taken: the caller moves the source past them.
  bool planApart(std::string_view read, size_t count);
  void cutApart(size_t i, ScriptChunk& chunk) const;
  size_t finishApart();

 private:
  Source source_;
  size_t chunkSize_;
  size_t pieceSize_;
  std::string carry_;  // read past the last cut
  bool done_ = false;
  std::string_view apart_;
  std::vector<size_t> cuts_;  // where in apart_ each chunk cut apart ends
};

// Finds the lines of a chunk that run a command, skipping the rest as a reading of the
// file does, and sets lines, copies and stops; what it throws goes into failure. Memory
// for lines and copies is best reserved by the caller: the chunk's size bounds both.
void prepareChunk(ScriptChunk& chunk, size_t pieceSize);
