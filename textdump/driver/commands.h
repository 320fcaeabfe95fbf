// The script commands: what a handler is given, the handlers, and the table of the command
// words that run them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/operands.h"
#include "driver/run_state.h"

// The values that pointer lines use; they live for one script.
struct ScriptState {
  int32_t tableBase = 0;  // -1: the pointers belong to no table
  int32_t pointerStride = 4;
  int32_t offsetScale = 4;
  int32_t rawOffset = 0;
  int32_t rawIndex = 0;
};

// The two numbers and the label of a pointer line; what is missing is 0 or empty. The
// label lies in the line's text.
struct PointerOperands {
  int32_t first = 0;
  int32_t text = 0;
  std::string_view label;
};

struct ScriptLine {
  std::string_view text;          // up to its first NUL, the LF included when the piece has one
  std::string_view word;          // the command word
  int32_t value = 0;              // what the command's row gives its handler (a table's width)
  bool wholeLine = true;          // false when the line went on past the piece read
  OperandTrace* trace = nullptr;  // told of every operand read, for a check of the line

  // The operands after the command word; none when white space leads the line (its command
  // runs with every operand missing).
  OperandScanner operands() const {
    if (text.empty() || isScriptSpace(text[0])) return OperandScanner();
    return OperandScanner(text.substr(word.size()), trace);
  }
  // The line past the command word and one separator (any character), counted from the
  // line's start: a line led by a tab keeps its separator. Empty when the line is no longer.
  std::string_view afterWord() const {
    size_t at = word.size() + 1;
    return text.size() > at ? text.substr(at) : "";
  }
};

// The operands of a pointer line, as RAW and RAW_LOGICAL read them.
PointerOperands scanPointerOperands(const ScriptLine& line);

using CommandHandler = void (*)(RunState&, ScriptState&, const ScriptLine&);

// Commands that only set values or write a line into the output text.
void printCommand(RunState&, ScriptState&, const ScriptLine&);
void jmpCommand(RunState&, ScriptState&, const ScriptLine&);
void rawOffsetCommand(RunState&, ScriptState&, const ScriptLine&);
void rawIndexCommand(RunState&, ScriptState&, const ScriptLine&);
void baseSetCommand(RunState&, ScriptState&, const ScriptLine&);
// TABLE-16, TABLE-24 and TABLE-32: the row's value is the width of a pointer in bytes.
void tableCommand(RunState&, ScriptState&, const ScriptLine&);
void fixedStringCommand(RunState&, ScriptState&, const ScriptLine&);
void warnStringCommand(RunState&, ScriptState&, const ScriptLine&);
void outTextCommand(RunState&, ScriptState&, const ScriptLine&);

// Commands that bring data into the run.
void rawCommand(RunState&, ScriptState&, const ScriptLine&);
void rawLogicalCommand(RunState&, ScriptState&, const ScriptLine&);
// What every entry of a run of pointer lines (one line or many) shares, taken from the
// script's values. The read position goes to 0 first, so that no insert resolves anything.
PointerEntry startPointerRun(RunState& state, const ScriptState& script);
void rewindCommand(RunState&, ScriptState&, const ScriptLine&);
void loadRomCommand(RunState&, ScriptState&, const ScriptLine&);
void loadTableCommand(RunState&, ScriptState&, const ScriptLine&);

// The dump commands.
void dumpCommand(RunState&, ScriptState&, const ScriptLine&);
void dumpModeCommand(RunState&, ScriptState&, const ScriptLine&);
void dumpPc98Command(RunState&, ScriptState&, const ScriptLine&);
void dumpPc98ModeCommand(RunState&, ScriptState&, const ScriptLine&);

// A command that writes to the output text cannot run before OUT_TEXT has opened one:
// makes the fatal stop and returns false then.
bool requireOutText(RunState& state);

struct CommandRow {
  std::string_view word;
  CommandHandler handler;
  int32_t value = 0;  // what the handler is given as the line's value
  // The operands the command cannot do without, those that keep no earlier value: CHECK
  // finds a line that gives fewer.
  int neededOperands = 0;
};

// The first word of a line, past the white space in front of it.
std::string_view commandWord(std::string_view line);
// Every row, in the order in which a word is compared.
std::span<const CommandRow> commandRows();
// The row whose word is word exactly; nullptr when there is none.
const CommandRow* commandRowOf(std::string_view word);
// RAW and RAW_LOGICAL: the lines that only add a pointer to the list.
inline bool isPointerCommand(const CommandRow& row) {
  return row.handler == rawCommand || row.handler == rawLogicalCommand;
}
// Runs the command of a line that is not skipped; a line without a command word does nothing.
void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine);
