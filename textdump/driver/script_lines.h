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

// Hands every line that is not skipped to handle, each seen as a C string (up to its
// first NUL), until the end of the file, a failed read, a line that begins with NUL, or
// handle returning false. A last line without a LF meets the end of the file while it is
// read, so it is never handed on. handle is given the line and whether the piece held the
// whole line (false for a piece of a line too long for one that is not its last).
template <typename Handle>
void forEachLine(TextReader& reader, size_t pieceSize, Handle&& handle) {
  std::string_view piece;
  while (reader.readPiece(piece, pieceSize) && !reader.atEnd() && piece[0] != '\0') {
    std::string_view line = piece.substr(0, piece.find('\0'));
    if (isSkippedLine(line)) continue;
    if (!handle(line, piece.back() == '\n')) return;
  }
}
