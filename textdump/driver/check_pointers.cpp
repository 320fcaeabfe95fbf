#include <memory>

#include "driver/check_run.h"
#include "dump/parallel_pass.h"
#include "text/extract.h"

namespace {

// How the dump command will read its texts: its mode operand, where it has one (a
// missing one keeps the mode; any but 0 and 1 reads no text).
DumpMode modeOf(const CheckRun& run, const ScriptLine& line) {
  if (!line.word.ends_with("_MODE")) return DumpMode::kTerminated;
  auto mode = static_cast<int32_t>(run.state.dump.dumpMode);
  OperandScanner(line.text.substr(line.word.size())).dec(mode);
  return mode == 0 ? DumpMode::kTerminated : mode == 1 ? DumpMode::kFixedLength : DumpMode::kNoText;
}

std::string addressText(int32_t address) {
  return hexText(static_cast<uint32_t>(address));
}

// One pointer of a group, with where its text ends when it is read (texts outside the
// image, and a further pointer to the text before, are not read). Its serial is looked up
// in the list only for a finding shown.
struct GroupPointer {
  int32_t text;
  int32_t pointer;
  uint32_t index;  // in the list's sorted run
  int32_t end;
  bool pastImage;  // the reading met the end of the image
};

constexpr size_t kGroupPart = 4096;

// Reads the pointers first to first + count of the list's sorted run into pointers, and
// the ends of their texts, as a thread of its own.
void readGroupPart(const CheckRun& run, const PointerList& list, DumpMode mode, size_t first,
                   size_t count, GroupPointer* pointers) {
  DiscardSink quiet;
  Channels io(quiet);
  RomWindow rom(run.state.rom, io);
  CodeSettings settings;
  TextEnv env{run.state.table, rom, settings, io};
  bool hasBefore = first > 0;
  int32_t before = hasBefore ? list.runTextAddress(first - 1) : 0;
  int32_t imageEnd = run.state.rom.loadedCount();
  for (size_t i = 0; i < count; ++i) {
    int32_t text = list.runTextAddress(first + i);
    GroupPointer& pointer = pointers[i];
    pointer = {text, list.runPointerAddress(first + i), static_cast<uint32_t>(first + i), text,
               false};
    bool read = text >= 0 && text < imageEnd && (!hasBefore || text != before);
    before = text;
    hasBefore = true;
    if (!read) continue;
    rom.seek(text);
    io.exitStatus = 0;  // a read outside the loaded image makes it -1
    if (mode == DumpMode::kTerminated) skipTerminated(env);
    if (mode == DumpMode::kFixedLength) skipFixed(env);
    pointer.end = rom.currentAddress();
    pointer.pastImage = io.exitStatus != 0;
  }
}

// Walks the pointers of one group in the order the pass takes them.
class GroupCheck {
 public:
  explicit GroupCheck(CheckRun& run) : run_(run) {}

  void check(const GroupPointer& entry) {
    uint32_t at = entry.index;
    bool sameText = seenAny_ && entry.text == previous_.text;
    if (sameText && entry.pointer == previous_.pointer) {
      find(at, "repeated pointer", [&] {
        return "the pointer at " + addressText(entry.pointer) + " to the text at " +
               addressText(entry.text) + " repeats line " +
               std::to_string(lineOf(previous_.index)) + ": it is listed twice";
      });
    }
    // Without an image, LOAD_ROM's finding says it all.
    if (run_.state.rom.loadedCount() > 0) {
      checkPointerAddress(entry, at);
      if (!sameText) checkText(entry, at);
    }
    previous_ = entry;
    seenAny_ = true;
  }

 private:
  // A finding on the line of the pointer at this index of the run, looked up only when it
  // is shown.
  template <class Say>
  void find(uint32_t at, std::string_view kind, Say&& say) {
    if (run_.shows(kind)) run_.findings.add(lineOf(at), say());
  }

  uint64_t lineOf(uint32_t at) const {
    int32_t serial = run_.state.dump.textList.runSerial(at);
    auto index = static_cast<size_t>(serial);
    return serial >= 0 && index < run_.lineOfSerial.size() ? run_.lineOfSerial[index] : 0;
  }

  bool inImage(int32_t address) const {
    return address >= 0 && address < run_.state.rom.loadedCount();
  }

  std::string imageRange() const {
    int32_t size = run_.state.rom.loadedCount();
    return size > 0 ? "0 to " + addressText(size - 1) : "no image is loaded";
  }

  void checkPointerAddress(const GroupPointer& entry, uint32_t at) {
    if (entry.pointer == kNone || inImage(entry.pointer)) return;
    find(at, "pointer outside the image", [&] {
      return "the pointer address " + addressText(entry.pointer) + " lies outside the image (" +
             imageRange() + ")";
    });
  }

  void checkText(const GroupPointer& entry, uint32_t at) {
    int32_t text = entry.text;
    if (!inImage(text)) {
      find(at, "text outside the image", [&] {
        std::string said = "the text address " + addressText(text) + " lies outside the image (" +
                           imageRange() + ")";
        if (run_.script.rawOffset != 0) {
          said += ", after RAW_OFFSET " + addressText(run_.script.rawOffset) + " is taken off";
        }
        return said;
      });
      return;
    }
    // Only a dump before this one marks texts as listed.
    if (run_.dumps > 0 && run_.state.dump.written.test(text)) {
      find(at, "text listed before", [&] {
        return "the text at " + addressText(text) +
               " was listed by an earlier dump command: DUMP_TEXT reports it as [DUPLICATE] and "
               "lists it not";
      });
      return;
    }
    if (seenText_ && text < end_) {
      find(at, "overlapping texts", [&] {
        return "the text at " + addressText(text) + " begins inside the text at " +
               addressText(start_) + " (line " + std::to_string(lineOf(startIndex_)) +
               "), which runs to " + addressText(end_ - 1) +
               ": DUMP_TEXT reports it as [*** MISS DUMP] and lists it not";
      });
      return;
    }
    seenText_ = true;
    start_ = text;
    startIndex_ = at;
    end_ = entry.end;
    if (entry.pastImage) {
      find(at, "text past the end", [&] {
        return "the text at " + addressText(text) + " runs past the end of the image (" +
               imageRange() + ") without its end";
      });
    }
  }

  CheckRun& run_;
  GroupPointer previous_{};
  bool seenAny_ = false;
  bool seenText_ = false;
  int32_t start_ = 0;
  int32_t end_ = 0;
  uint32_t startIndex_ = 0;
};

void checkGroup(CheckRun& run, DumpMode mode) {
  PointerList& list = run.state.dump.textList;
  // Sorted here as the dump would sort it, its sentinel still to come: a list that a
  // spread pass reads keeps its arrival layout.
  list.readInParallel(passWillSpread(run.state.dump, list.size() + 1));
  size_t count = list.runLength();
  std::unique_ptr<GroupPointer[]> pointers(new GroupPointer[count]);
  size_t parts = (count + kGroupPart - 1) / kGroupPart;
  run.state.pool.run(parts, [&](size_t part) {
    size_t first = part * kGroupPart;
    readGroupPart(run, list, mode, first, std::min(kGroupPart, count - first), &pointers[first]);
  });
  GroupCheck group(run);
  for (size_t i = 0; i < count; ++i) group.check(pointers[i]);
}

}  // namespace

void checkPointerLine(CheckRun& run, ScriptLine& line, const CommandRow& row) {
  scanPointerOperands(line);  // the trace's reading; the handler reads them again
  OperandTrace* trace = line.trace;
  line.trace = nullptr;
  run.lineOfSerial.push_back(run.line);
  row.handler(run.state, run.script, line);
  line.trace = trace;
}

void checkDump(CheckRun& run, const ScriptLine& line, const CommandRow& row) {
  if (run.state.dump.textList.empty()) {
    run.find("empty dump", std::string(line.word) +
                               " has no pointer line before it (since the start or the last "
                               "dump command): it lists no text");
  } else if (run.state.io.outText.isOpen()) {
    checkGroup(run, modeOf(run, line));
  }
  row.handler(run.state, run.script, line);
  ++run.dumps;
}
