// The line rules that the dump script and the rewind files share: lines read in pieces
// of a fixed size, the end-of-file condition, and the lines that are skipped.
#pragma once

#include <cstddef>
#include <string_view>

#include "io/text_reader.h"

// The characters of a script line read as one piece; a longer line comes in several.
constexpr size_t kScriptPiece = 511;

// A line whose first character is ';', CR, LF or a blank, or that begins with "//".
bool isSkippedLine(std::string_view line);

// What the reader does with a piece of the script: runs it, skips it, never runs it (the
// last, ended by the end of the file rather than a LF), or ends the script at it (NUL first).
enum class PieceFate { kRuns, kSkipped, kNotRun, kEnds };

// Calls see(piece up to its first NUL, its fate, whether it ends the line) for each piece,
// until the file's end, a piece that ends the script, or false.
template <typename See>
void forEachPiece(TextReader& reader, size_t pieceSize, See&& see) {
  std::string_view piece;
  while (reader.readPiece(piece, pieceSize)) {
    std::string_view line = piece.substr(0, piece.find('\0'));
    bool wholeLine = piece.back() == '\n';
    if (reader.atEnd() || piece[0] == '\0') {
      see(line, reader.atEnd() ? PieceFate::kNotRun : PieceFate::kEnds, wholeLine);
      return;
    }
    if (!see(line, isSkippedLine(line) ? PieceFate::kSkipped : PieceFate::kRuns, wholeLine)) {
      return;
    }
  }
}

// Calls handle(line up to its first NUL, whether the piece ends the line) for each line not
// skipped, until the file's end (a last line without LF is dropped), a NUL line or false.
template <typename Handle>
void forEachLine(TextReader& reader, size_t pieceSize, Handle&& handle) {
  forEachPiece(reader, pieceSize, [&handle](std::string_view line, PieceFate fate, bool whole) {
    return fate != PieceFate::kRuns || handle(line, whole);
  });
}
