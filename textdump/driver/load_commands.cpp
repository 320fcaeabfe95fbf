#include <string>

#include "driver/commands.h"
#include "driver/pointer_run.h"
#include "driver/script_lines.h"
#include "dump/embedded.h"
#include "dump/wrapping.h"
#include "io/file_identity.h"
#include "io/file_open.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

constexpr size_t kRewindPiece = 255;

void insertInto(RunState& state, PointerList& list, const PointerEntry& entry) {
  insertAndResolve(list, entry, state.dump.embWriteNumber, state.rom, state.io);
}

void insertRewindLine(RunState& state, std::string_view line) {
  PointerEntry entry;
  entry.serial = -1;
  OperandScanner numbers(line);
  numbers.hex(entry.pointerAddress);
  numbers.hex(entry.textAddress);
  insertInto(state, state.dump.rewindList, entry);
}

}  // namespace

PointerOperands scanPointerOperands(const ScriptLine& line) {
  PointerOperands pointer;
  OperandScanner operands = line.operands();
  operands.hex(pointer.first);
  operands.hex(pointer.text);
  operands.word(pointer.label);
  return pointer;
}

namespace {

void queuePointerLine(RunState& state, ScriptState& script, const ScriptLine& line, bool logical) {
  PointerOperands pointer = scanPointerOperands(line);
  PreparedLine prepared =
      preparePointerLine(logical, pointer.first, pointer.text, pointer.label, line.text);
  PointerLines lines{&prepared, {}, LineTexts{line.text, {}}};
  lines.counts.add(prepared, pointer.label);
  addPointerLines(state, script, lines);
}

}  // namespace

void rawCommand(RunState& state, ScriptState& script, const ScriptLine& line) {
  queuePointerLine(state, script, line, false);
}

void rawLogicalCommand(RunState& state, ScriptState& script, const ScriptLine& line) {
  queuePointerLine(state, script, line, true);
}

PointerEntry startPointerRun(RunState& state, const ScriptState& script) {
  // With the read position at 0 no insert resolves anything.
  if (state.rom.currentAddress() != 0) state.rom.seek(0);
  PointerEntry shape;
  shape.tableBase = script.tableBase;
  shape.offsetScale = script.offsetScale;
  shape.pointerStride = script.pointerStride;
  return shape;
}

void rewindCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;
  line.operands().word(path);
  auto reader = TextReader::open(path);
  if (reader == nullptr) return;
  state.io.outText.protectInput(reader->identity());
  forEachLine(*reader, kRewindPiece, [&state](std::string_view text, bool) {
    insertRewindLine(state, text);
    return true;
  });
}

void loadRomCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  // The rest of the line without its last character (the LF): blanks belong to the path.
  std::string path(line.afterWord());
  if (!path.empty()) path.pop_back();
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) {
    fatalStop(state, reportNoRom, path);
    return;
  }
  state.romFiles.push_back(file);
  state.io.outText.protectInput(identityOf(file));
  state.rom.load(file, 0, &state.pool);
}

void loadTableCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;  // anything after the path is ignored
  line.operands().word(path);
  loadTable(state.table, path, state.io);
}
