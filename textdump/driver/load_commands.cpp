/*
 * Brings pointers, rewind numbers, ROM images and tables into the run. A pointer line reaches
 * textList either alone through queuePointer or in a prepared run through queuePreparedPointers,
 * and both ways must leave the same entries, serials, raw index and pending count. The script's
 * values are read when a line is queued, so a later BASE_SET or RAW_OFFSET does not touch entries
 * already in the list.
 */
#include <string>

#include "driver/commands.h"
#include "driver/script_chunks.h"
#include "driver/script_lines.h"
#include "dump/embedded.h"
#include "dump/wrapping.h"
#include "io/file_identity.h"
#include "io/file_open.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

// A longer line is read in pieces, and each piece counts as a line: 260 zeros before 1 2 3 4 give
// one entry from 255 zeros and another from 000001 2 3 4.
constexpr size_t kRewindPiece = 255;

void insertInto(RunState& state, PointerList& list, const PointerEntry& entry) {
  insertAndSettle(list, entry, state.dump.embWriteNumber, state.rom, state.io);
}

// Both pointer lines: the pointer address comes from the caller, the rest from the line.
void queuePointer(RunState& state, const ScriptState& script, int32_t pointerAddress,
                  int32_t textAddress, std::string_view label) {
  PointerEntry entry = startPointerRun(state, script);
  entry.serial = state.nextSerial++;
  entry.pointerAddress = pointerAddress;
  // The raw offset may exceed the address: text 8 with offset 10 (hex) gives -8, and the
  // subtraction wraps instead of overflowing.
  entry.textAddress = wrapSub(textAddress, script.rawOffset);
  entry.setLabel(label);
  ++state.dump.pendingTexts;
  insertInto(state, state.dump.textList, entry);
}

PointerOperands pointerOperandsOf(const ScriptLine& line) {
  return line.scanned != nullptr ? *line.scanned : scanPointerOperands(line);
}

// The numbers are hexadecimal. The first one that cannot be read ends the matching and the rest
// keep their defaults, so 9 8 gives 9, 8, 0, 0.
void insertRewindLine(RunState& state, std::string_view line) {
  PointerEntry entry;
  entry.kind = 1;
  // Rewind entries take no number from nextSerial, so they leave no gaps between the pointer
  // lines.
  entry.serial = -1;
  OperandScanner numbers(line);
  numbers.hex(entry.pointerAddress);
  numbers.hex(entry.textAddress);
  numbers.hex(entry.rewindExtra1);
  numbers.hex(entry.rewindExtra2);
  insertInto(state, state.dump.rewindList, entry);
}

}  // namespace

// One failed number costs everything behind it: for x 9200 c the text address stays 0 and the
// label empty.
PointerOperands scanPointerOperands(const ScriptLine& line) {
  PointerOperands pointer;
  OperandScanner operands = line.operands();
  operands.hex(pointer.first);
  operands.hex(pointer.text);
  operands.word(pointer.label);
  return pointer;
}

void rawCommand(RunState& state, ScriptState& script, const ScriptLine& line) {
  PointerOperands pointer = pointerOperandsOf(line);
  queuePointer(state, script, pointer.first, pointer.text, pointer.label);
}

void rawLogicalCommand(RunState& state, ScriptState& script, const ScriptLine& line) {
  // Its first number only holds the place: the table gives it.
  PointerOperands pointer = pointerOperandsOf(line);
  // With base 8000, raw index 10 and stride 2 (hex), two lines get 8010 and 8012. The index moves
  // on even when the operands cannot be read.
  int32_t pointerAddress = wrapAdd(script.tableBase, script.rawIndex);
  script.rawIndex = wrapAdd(script.rawIndex, script.pointerStride);
  queuePointer(state, script, pointerAddress, pointer.text, pointer.label);
}

PointerEntry startPointerRun(RunState& state, const ScriptState& script) {
  // With the read position at 0 no insert settles anything.
  if (state.rom.currentAddress() != 0) state.rom.seek(0);
  // Serial, addresses and label differ from line to line and are left to the caller.
  PointerEntry shape;
  shape.kind = 1;
  shape.tableBase = script.tableBase;
  shape.offsetScale = script.offsetScale;
  shape.pointerStride = script.pointerStride;
  return shape;
}

void queuePreparedPointers(RunState& state, ScriptState& script, const ScriptChunk& chunk,
                           const PreparedLine* lines, size_t count) {
  // No pointer line, no move of the read position: a later dump reports where it stands.
  if (count == 0) return;
  PointerEntry shape = startPointerRun(state, script);
  // The callback moves this copy on, so it must be asked for the lines in order and once each; the
  // result is stored after the run.
  int32_t rawIndex = script.rawIndex;
  state.dump.textList.appendRun(shape, state.nextSerial, count, [&](size_t i) {
    const PreparedLine& line = lines[i];
    int32_t pointerAddress = line.first;
    if (line.kind == PreparedLine::kRawLogical) {
      pointerAddress = wrapAdd(script.tableBase, rawIndex);
      rawIndex = wrapAdd(rawIndex, script.pointerStride);
    }
    return PointerArrival{wrapSub(line.text, script.rawOffset), pointerAddress, chunk.textOf(line)};
  });
  script.rawIndex = rawIndex;
  // Added as unsigned, because overflow of a signed counter would be undefined.
  auto added = static_cast<uint32_t>(count);
  state.nextSerial = static_cast<int32_t>(static_cast<uint32_t>(state.nextSerial) + added);
  state.dump.pendingTexts =
      static_cast<int32_t>(static_cast<uint32_t>(state.dump.pendingTexts) + added);
}

void rewindCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;
  line.operands().word(path);
  auto reader = TextReader::open(path);
  // A rewind file that cannot be opened is passed over without a report or a change of the exit
  // status.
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
  // A bare LOAD_ROM has nothing behind the word, and pop_back on an empty string is undefined.
  if (!path.empty()) path.pop_back();
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) {
    // Unlike a missing rewind file or table, a missing image stops the script.
    fatalStop(state, reportNoRom, path);
    return;
  }
  // The handle is not closed here: the run state keeps it, and the image is loaded from the same
  // handle.
  state.romFiles.push_back(file);
  state.io.outText.protectInput(identityOf(file));
  state.rom.load(file, 0, &state.pool);
}

// When the table cannot be opened, the run goes on and ends with status -1.
void loadTableCommand(RunState& state, ScriptState&, const ScriptLine& line) {
  std::string path;  // anything after the path is ignored
  line.operands().word(path);
  loadTable(state.table, path, state.io);
}
