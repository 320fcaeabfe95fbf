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

// Calls handle(line up to its first NUL, whether the piece ends the line) for each line not
// skipped, until the file's end (a last line without LF is dropped), a NUL line or false.
template <typename Handle>
void forEachLine(TextReader& reader, size_t pieceSize, Handle&& handle) {
  std::string_view piece;
  while (reader.readPiece(piece, pieceSize) && !reader.atEnd() && piece[0] != '\0') {
    std::string_view line = piece.substr(0, piece.find('\0'));
    if (isSkippedLine(line)) continue;
    if (!handle(line, piece.back() == '\n')) return;
  }
}
