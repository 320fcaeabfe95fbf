#include "driver/commands.h"

#include <iterator>

namespace {

// A line runs the command whose word is its first word exactly.
constexpr CommandRow kCommands[] = {
    {"PRINT", printCommand},
    {"JMP", jmpCommand},
    {"RAW", rawCommand},
    {"RAW_LOGICAL", rawLogicalCommand},
    {"RAW_OFFSET", rawOffsetCommand},
    {"RAW_INDEX", rawIndexCommand},
    {"BASE_SET", baseSetCommand},
    {"TABLE-16", tableCommand, 2},
    {"TABLE-24", tableCommand, 3},
    {"TABLE-32", tableCommand, 4},
    {"FIXED_STRING", fixedStringCommand},
    {"WARN_STRING", warnStringCommand},
    {"REWIND", rewindCommand},
    {"LOAD_ROM", loadRomCommand},
    {"LOAD_TABLE", loadTableCommand},
    {"OUT_TEXT", outTextCommand},
    {"DUMP", dumpCommand},
    {"DUMP_MODE", dumpModeCommand},
    {"DUMP_PC98", dumpPc98Command},
    {"DUMP_PC98_MODE", dumpPc98ModeCommand},
};

}  // namespace

std::string_view commandWord(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && isScriptSpace(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isScriptSpace(line[end])) ++end;
  return line.substr(start, end - start);
}

const CommandRow* commandRowOf(std::string_view word) {
  for (const CommandRow& row : kCommands) {
    if (word == row.word) return &row;
  }
  return nullptr;
}

void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine) {
  std::string_view word = commandWord(text);
  const CommandRow* row = commandRowOf(word);
  if (row == nullptr) return;
  row->handler(state, script, ScriptLine{text, word, row->value, wholeLine});
}
