#include "driver/script_lines.h"

#include <string>

bool isSkippedLine(std::string_view line) {
  if (line.empty()) return false;
  char first = line[0];
  return first == ';' || first == '\r' || first == '\n' || first == ' ' || line.starts_with("//");
}

void forEachLine(TextReader& reader, size_t pieceSize,
                 const std::function<bool(std::string_view)>& handle) {
  std::string piece;
  while (reader.readPiece(piece, pieceSize) && !reader.atEnd() && piece[0] != '\0') {
    std::string_view line(piece.c_str());
    if (isSkippedLine(line)) continue;
    if (!handle(line)) return;
  }
}
