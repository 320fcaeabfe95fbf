/*
 * Judges by its opening characters whether a line is passed over.
 */
#include "driver/script_lines.h"

bool isSkippedLine(std::string_view line) {
  if (line.empty()) return false;
  char first = line[0];
  return first == ';' || first == '\r' || first == '\n' || first == ' ' || line.starts_with("//");
}
