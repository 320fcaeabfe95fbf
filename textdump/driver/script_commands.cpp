/*
 * Carries out the script commands that write a line to the output text, set a number or switch, or
 * open the output text. Each handler scans its operands from the line and stores what later
 * commands need in the script state or the dump state. Those that write call requireOutText first
 * and return at once when it is false, because the run has then already been stopped.
 */
#include <string>

#include "driver/commands.h"
#include "io/reports.h"

namespace {

void readHex(const ScriptLine& line, int32_t& target) {
  line.operands().hex(target);
}

// A hexadecimal number that turns a switch on when it is not 0; none leaves it as it is.
void readSwitch(const ScriptLine& line, bool& on) {
  // Starting from the present value is what keeps the switch when the operand is missing: on gives
  // 1, the scan leaves 1, and it stays on.
  int32_t value = on ? 1 : 0;
  readHex(line, value);
  on = value != 0;
}

}  // namespace

bool requireOutText(RunState& state) {
  if (state.io.outText.isOpen()) return true;
  fatalStop(state, reportNoText, "");
  return false;
}

void tableCommand(RunState& state, ScriptState& script, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  int32_t address = 0;
  std::string name, secondName;
  OperandScanner operands = line.operands();
  // The first number is kept for later commands and not printed: "TABLE-16 8000 12345 A B" sets
  // the base to 0x8000 and writes #PTRTBL(A, $12345, 2, B).
  operands.hex(script.tableBase);
  operands.hex(address);
  operands.word(name);
  operands.word(secondName);
  Sink& out = state.io.outText;
  out.put("\n#PTRTBL(");
  out.put(name);
  out.put(", $");
  out.hex(static_cast<uint32_t>(address));
  out.put(", ");
  out.dec(line.value);
  out.put(", ");
  out.put(secondName);
  out.put(')');
}

void printCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  // The text still holds the line's LF, so none is added; a piece cut from a long line has none
  // and the next output follows directly.
  state.io.outText.put(line.afterWord());
}

void jmpCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  int32_t address = 0;
  line.operands().hex(address);
  state.io.outText.put("\n#JMP($");
  state.io.outText.hex(static_cast<uint32_t>(address));
  state.io.outText.put(')');
}

void rawOffsetCommand(RunState&, ScriptState& script, const ScriptLine& line) {
  readHex(line, script.rawOffset);
}

void rawIndexCommand(RunState&, ScriptState& script, const ScriptLine& line) {
  readHex(line, script.rawIndex);
}

void baseSetCommand(RunState&, ScriptState& script, const ScriptLine& line) {
  OperandScanner operands = line.operands();
  // Only the base is hexadecimal: "BASE_SET 200 4 2" gives 0x200, 4 and 2.
  operands.hex(script.tableBase);
  operands.dec(script.pointerStride);
  operands.dec(script.offsetScale);
}

void fixedStringCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  readSwitch(line, state.dump.fixedString);
}

void warnStringCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  readSwitch(line, state.dump.warnString);
}

void outTextCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;
  line.operands().word(path);
  // The old text is closed first, so it is complete even when the new one cannot be opened.
  state.io.closeOutText();
  // A path that went on past the piece would open some other file, named by its start.
  if (!line.wholeLine || !state.io.outText.open(path)) fatalStop(state, reportNoText, path);
}
