/*
 * Runs the script commands that queue pointers or bring in files. Both pointer commands go through
 * queuePointerLine, which hands one scanned line on as a batch of one, while startPointerRun gives
 * the settings shared by the entries of a longer run. The three file commands turn an input that
 * cannot be read, or that is the listing itself, into a fatalStop.
 */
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

// Only the first two numbers count: "1 2 3 4" gives pointer 1 and text 2. The serial of -1 takes
// nothing from nextSerial, so the numbering of pointer lines is not moved.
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
  // The batch refers to the local prepared, so it is valid only until this method returns.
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
  // A file that does not open is passed over without a report, and the script goes on.
  auto reader = TextReader::open(path);
  if (reader == nullptr) return;
  // The command has no stop of its own: the listing's is the one that tells the clash.
  if (!state.io.outText.protectInput(reader->identity())) {
    fatalStop(state, reportNoText, state.io.outText.path());
    return;
  }
  // A longer line comes in pieces of at most 255 characters, each scanned as a line of its own.
  forEachLine(*reader, kRewindPiece, [&state](std::string_view text, bool) {
    insertRewindLine(state, text);
    return true;
  });
  // Tested after the loop, since a read that fails part way would otherwise pass for the end of
  // the file.
  if (reader->failed()) fatalStop(state, reportCannotReadRewind, path);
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
  // Stored before the checks, so that neither early return loses the handle; nothing here closes
  // it.
  state.romFiles.push_back(file);
  if (!state.io.outText.protectInput(identityOf(file))) {
    fatalStop(state, reportNoRom, path);
    return;
  }
  if (!state.rom.load(file, 0, &state.pool)) fatalStop(state, reportCannotReadRom, path);
}

void loadTableCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;  // anything after the path is ignored
  line.operands().word(path);
  // Of the failures only a missing table lets the script go on; its report comes from loadTable,
  // not from here.
  switch (loadTable(state.table, path, state.io)) {
    case TableLoad::kIsListing:
      fatalStop(state, reportNoText, state.io.outText.path());
      break;
    case TableLoad::kUnreadable:
      fatalStop(state, reportCannotReadTable, path);
      break;
    case TableLoad::kLoaded:
    case TableLoad::kNotFound:
      break;
  }
}
