#include <string>

#include "driver/commands.h"
#include "dump/dump_pass.h"
#include "dump/embedded.h"
#include "dump/parallel_pass.h"
#include "io/reports.h"

namespace {

// The code set and byte order words of DUMP_PC98; an unknown or missing word leaves its
// setting as it is.
void readCodeSettings(OperandScanner& operands, CodeSettings& code) {
  std::string codeSet, byteOrder;
  operands.word(codeSet);
  operands.word(byteOrder);
  if (codeSet == "JIS98") code.codeSet = kJis98;
  if (codeSet == "JIS") code.codeSet = kJis;
  if (codeSet == "SJIS") code.codeSet = kSjis;
  if (byteOrder == "MSB") code.byteOrder = kMsb;
  if (byteOrder == "LSB") code.byteOrder = kLsb;
}

// DUMP_MODE's number: 0 and 1 name their modes, any other reads no text; none leaves the
// mode as it is.
void readMode(OperandScanner& operands, DumpMode& mode) {
  auto number = static_cast<int32_t>(mode);
  operands.dec(number);
  mode = number == 0   ? DumpMode::kTerminated
         : number == 1 ? DumpMode::kFixedLength
                       : DumpMode::kNoText;
}

// The sentinel closes textList, so the pass stops behind the last text of the group.
void runDump(RunState& state, const std::string& name) {
  PointerEntry sentinel;
  sentinel.pointerAddress = kNone;
  sentinel.textAddress = kSentinelAddress;
  // The sentinel is about to come in.
  state.dump.textList.readInParallel(passWillSpread(state.dump, state.dump.textList.size() + 1));
  insertAndResolve(state.dump.textList, sentinel, state.dump.embWriteNumber, state.rom, state.io);
  TextEnv env = state.textEnv();
  dumpPass(state.dump, env);
  state.dump.textList.clear();
  state.dump.textList.readInParallel(false);
  reportEndOfFile(state.io.outText, name);  // the listing closes the group with the same block
  reportEndOfFile(state.io.console, name);
}

}  // namespace

void dumpCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  std::string name;
  line.operands().word(name);
  state.dump.dumpMode = DumpMode::kTerminated;
  runDump(state, name);
}

void dumpModeCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  std::string name;
  OperandScanner operands = line.operands();
  readMode(operands, state.dump.dumpMode);
  operands.word(name);
  runDump(state, name);
}

void dumpPc98Command(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  OperandScanner operands = line.operands();
  readCodeSettings(operands, state.code);
  state.dump.dumpMode = DumpMode::kTerminated;
  runDump(state, "");
}

void dumpPc98ModeCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  if (!requireOutText(state)) return;
  std::string name;
  OperandScanner operands = line.operands();
  readMode(operands, state.dump.dumpMode);
  readCodeSettings(operands, state.code);
  operands.word(name);
  runDump(state, name);
}
