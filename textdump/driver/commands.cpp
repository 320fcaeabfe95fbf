/*
 * Turns one script line into a handler call: the line's first word is looked up in a constant
 * table, and the row found supplies the handler and the value that goes with it. The word and row
 * lookups also work alone, so a line can be classified without being run.
 */
#include "driver/commands.h"

#include <iterator>

namespace {

// A line runs the command whose word is its first word exactly. A row: the word, the
// handler, the value it is given and the operands it needs.
constexpr CommandRow kCommands[] = {
    {"PRINT", printCommand},
    {"JMP", jmpCommand, 0, 1},
    {"RAW", rawCommand, 0, 2},
    {"RAW_LOGICAL", rawLogicalCommand, 0, 2},
    {"RAW_OFFSET", rawOffsetCommand, 0, 1},
    {"RAW_INDEX", rawIndexCommand, 0, 1},
    {"BASE_SET", baseSetCommand, 0, 1},
    {"TABLE-16", tableCommand, 2, 4},
    {"TABLE-24", tableCommand, 3, 4},
    {"TABLE-32", tableCommand, 4, 4},
    {"FIXED_STRING", fixedStringCommand, 0, 1},
    {"WARN_STRING", warnStringCommand, 0, 1},
    {"REWIND", rewindCommand, 0, 1},
    {"LOAD_ROM", loadRomCommand},
    {"LOAD_TABLE", loadTableCommand, 0, 1},
    {"OUT_TEXT", outTextCommand, 0, 1},
    {"DUMP", dumpCommand},
    {"DUMP_MODE", dumpModeCommand, 0, 1},
    {"DUMP_PC98", dumpPc98Command, 0, 2},
    {"DUMP_PC98_MODE", dumpPc98ModeCommand, 0, 3},
};

}  // namespace

std::string_view commandWord(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && isScriptSpace(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isScriptSpace(line[end])) ++end;
  // "\tRAW 10" gives "RAW"; a blank line gives an empty view. The view points into line's text and
  // must not outlive it.
  return line.substr(start, end - start);
}

std::span<const CommandRow> commandRows() {
  return kCommands;
}

const CommandRow* commandRowOf(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    // The whole word must match, case included: RAW_INDEX does not stop at RAW, and "raw" finds
    // nothing.
    if (word == row.word) return &row;
  }
  return nullptr;
}

void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine) {
  std::string_view word = commandWord(text);
  const CommandRow* row = commandRowOf(word);
  // A blank line ends here too, as no row has an empty word.
  if (row == nullptr) return;
  row->handler(state, script, ScriptLine{text, word, row->value, wholeLine});
}
