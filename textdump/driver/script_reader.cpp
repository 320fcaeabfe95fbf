#include "driver/script_reader.h"

#include <algorithm>
#include <iterator>

#include "driver/commands.h"
#include "driver/script_feed.h"
#include "driver/script_lines.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

constexpr size_t kScriptPiece = 511;
// A pointer line takes at least this many bytes ("RAW 0 0" and its LF), so the script's
// size bounds the pointers it can give; more than kMostReserved are not reserved at once.
constexpr size_t kShortestPointerLine = 8;
constexpr size_t kMostReserved = size_t{1} << 24;
// From this size on the script is read ahead on a thread of its own; below it the thread
// would cost more than it saves.
constexpr size_t kFeedFrom = size_t{1} << 20;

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

int commandIndex(std::string_view word) {
  for (size_t i = 0; i < std::size(kCommands); ++i) {
    if (word == kCommands[i].word) return static_cast<int>(i);
  }
  return -1;
}

void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine) {
  std::string_view word = commandWord(text);
  int command = commandIndex(word);
  if (command < 0) return;
  kCommands[command].handler(state, script,
                             ScriptLine{text, word, kCommands[command].value, nullptr, wholeLine});
}

// What the feed finds out about a line on its own thread.
void prepareLine(std::string_view text, FedLine& fed) {
  std::string_view word = commandWord(text);
  fed.wordAt = static_cast<uint32_t>(word.data() - text.data());
  fed.wordSize = static_cast<uint32_t>(word.size());
  fed.command = commandIndex(word);
  if (fed.command < 0) return;
  CommandHandler handler = kCommands[fed.command].handler;
  if (handler != rawCommand && handler != rawLogicalCommand) return;
  PointerOperands operands = scanPointerOperands(ScriptLine{text, word});
  fed.scanned = true;
  fed.first = operands.first;
  fed.text = operands.text;
  // An empty label may point nowhere.
  if (!operands.label.empty())
    fed.labelAt = static_cast<uint32_t>(operands.label.data() - text.data());
  fed.labelSize = static_cast<uint32_t>(operands.label.size());
}

// The lines of a long script, read ahead on the feed's thread.
void runFedLines(RunState& state, ScriptState& script, TextReader& reader) {
  ScriptFeed feed(reader, kScriptPiece, prepareLine);
  while (const LineBatch* batch = feed.next()) {
    for (const FedLine& fed : batch->lines) {
      std::string_view text = std::string_view(batch->bytes).substr(fed.at, fed.size);
      PointerOperands operands{fed.first, fed.text, text.substr(fed.labelAt, fed.labelSize)};
      if (fed.command >= 0) {
        const Command& command = kCommands[fed.command];
        command.handler(state, script,
                        ScriptLine{text, text.substr(fed.wordAt, fed.wordSize), command.value,
                                   fed.scanned ? &operands : nullptr, fed.wholeLine});
      }
      if (state.stopped) return;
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
  state.io.outText.protectInput(reader->identity());
  size_t size = reader->fileSize();
  state.dump.textList.reserve(std::min(size / kShortestPointerLine, kMostReserved));
  ScriptState script;
  if (size >= kFeedFrom) {
    runFedLines(state, script, *reader);
  } else {
    forEachLine(*reader, kScriptPiece, [&](std::string_view text, bool wholeLine) {
      runLine(state, script, text, wholeLine);
      return !state.stopped;
    });
  }
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
