#include "driver/script_reader.h"

#include <algorithm>
#include <iterator>

#include "driver/commands.h"
#include "driver/script_lines.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

constexpr size_t kScriptPiece = 511;
// A pointer line takes at least this many bytes ("RAW 0 0" and its LF), so the script's
// size bounds the pointers it can give; more than kMostReserved are not reserved at once.
constexpr size_t kShortestPointerLine = 8;
constexpr size_t kMostReserved = size_t{1} << 24;

struct Command {
  std::string_view word;
  CommandHandler handler;
  int32_t value = 0;
};

// A line runs the command whose word is its first word exactly.
constexpr Command kCommands[] = {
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

std::string_view commandWord(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && isScriptSpace(line[start])) ++start;
  size_t end = start;
  while (end < line.size() && !isScriptSpace(line[end])) ++end;
  return line.substr(start, end - start);
}

void runLine(RunState& state, ScriptState& script, std::string_view text) {
  std::string_view word = commandWord(text);
  for (const Command& command : kCommands) {
    if (word == command.word) {
      command.handler(state, script, ScriptLine{text, word, command.value});
      return;
    }
  }
}

void writeBankSummary(RunState& state) {
  Sink& console = state.io.console;
  for (size_t bank = 0; bank < state.dump.bankHigh.size(); ++bank) {
    if (state.dump.bankHigh[bank] <= 0) continue;
    reportBankRange(console, static_cast<int32_t>(bank), state.dump.bankLow[bank],
                    state.dump.bankHigh[bank]);
  }
}

}  // namespace

void runScript(RunState& state, const std::string& path) {
  state.dump.pendingTexts = 0;
  state.dump.textList.clear();
  auto reader = TextReader::open(path);
  if (reader == nullptr) {
    fatalStop(state, reportNoScript, path);
    return;
  }
  state.dump.textList.reserve(std::min(reader->fileSize() / kShortestPointerLine, kMostReserved));
  ScriptState script;
  forEachLine(*reader, kScriptPiece, [&](std::string_view text) {
    runLine(state, script, text);
    return !state.stopped;
  });
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
