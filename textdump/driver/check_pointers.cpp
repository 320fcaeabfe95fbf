#include <array>
#include <span>

#include "driver/check_run.h"
#include "text/extract.h"

namespace {

// How the dump command will read its texts: its mode operand, where it has one.
int32_t modeOf(const CheckRun& run, const ScriptLine& line) {
  if (!line.word.ends_with("_MODE")) return 0;
  int32_t mode = run.state.dump.dumpMode;
  OperandScanner(line.text.substr(line.word.size())).dec(mode);
  return mode;
}

std::string addressText(int32_t address) {
  return hexText(static_cast<uint32_t>(address));
}

// Walks the pointers of one group in the order the pass takes them.
class GroupCheck {
 public:
  GroupCheck(CheckRun& run, int32_t mode)
      : run_(run), io_(run.quiet), rom_(run.state.rom, io_), mode_(mode) {}

  void check(const PointerEntry& entry) {
    uint64_t at = lineOf(entry.serial);
    bool sameText = seenAny_ && entry.textAddress == previous_.textAddress;
    if (sameText && entry.pointerAddress == previous_.pointerAddress) {
      run_.findAt(at, "repeated pointer", [&] {
        return "the pointer at " + addressText(entry.pointerAddress) + " to the text at " +
               addressText(entry.textAddress) + " repeats line " +
               std::to_string(lineOf(previous_.serial)) + ": it is listed twice";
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
  uint64_t lineOf(int32_t serial) const {
    auto index = static_cast<size_t>(serial);
    return serial >= 0 && index < run_.lineOfSerial.size() ? run_.lineOfSerial[index] : 0;
  }

  bool inImage(int32_t address) const {
    return address >= 0 && address < run_.state.rom.loadedCount();
  }

  void checkPointerAddress(const PointerEntry& entry, uint64_t at) {
    if (entry.pointerAddress == kNone || inImage(entry.pointerAddress)) return;
    run_.findAt(at, "pointer outside the image", [&] {
      return "the pointer address " + addressText(entry.pointerAddress) +
             " lies outside the image (" + imageRange() + ")";
    });
  }

  std::string imageRange() const {
    int32_t size = run_.state.rom.loadedCount();
    return size > 0 ? "0 to " + addressText(size - 1) : "no image is loaded";
  }

  void checkText(const PointerEntry& entry, uint64_t at) {
    int32_t text = entry.textAddress;
    if (!inImage(text)) {
      run_.findAt(at, "text outside the image", [&] {
        std::string said = "the text address " + addressText(text) + " lies outside the image (" +
                           imageRange() + ")";
        if (run_.script.rawOffset != 0) {
          said += ", after RAW_OFFSET " + addressText(run_.script.rawOffset) + " is taken off";
        }
        return said;
      });
      return;
    }
    if (run_.state.dump.addressFlags.test(text, AddressFlags::kWritten)) {
      run_.findAt(at, "text listed before", [&] {
        return "the text at " + addressText(text) +
               " was listed by an earlier dump command: DUMP_TEXT reports it as "
               "[DUPLICATE] and lists it not";
      });
      return;
    }
    if (seenText_ && text < end_) {
      run_.findAt(at, "overlapping texts", [&] {
        return "the text at " + addressText(text) + " begins inside the text at " +
               addressText(start_) + " (line " + std::to_string(startLine_) + "), which runs to " +
               addressText(end_ - 1) + ": DUMP_TEXT reports it as [*** MISS DUMP] and lists it not";
      });
      return;
    }
    CodeSettings settings;
    TextEnv env{run_.state.table, rom_, settings, io_};
    rom_.seek(text);
    io_.exitStatus = 0;  // a read outside the loaded image makes it -1
    if (mode_ == 0) skipTerminated(env);
    if (mode_ == 1) skipFixed(env);
    seenText_ = true;
    start_ = text;
    startLine_ = at;
    end_ = rom_.currentAddress();
    if (io_.exitStatus != 0) {
      run_.findAt(at, "text past the end", [&] {
        return "the text at " + addressText(text) + " runs past the end of the image (" +
               imageRange() + ") without its end";
      });
    }
  }

  CheckRun& run_;
  Channels io_;
  RomWindow rom_;
  int32_t mode_;
  PointerEntry previous_;
  bool seenAny_ = false;
  bool seenText_ = false;
  int32_t start_ = 0;
  int32_t end_ = 0;
  uint64_t startLine_ = 0;
};

void checkGroup(CheckRun& run, int32_t mode) {
  const PointerList& list = run.state.dump.textList;
  size_t count = list.runLength();
  GroupCheck group(run, mode);
  std::array<PointerEntry, 64> batch;
  for (size_t i = 0; i < count; i += batch.size()) {
    std::span<PointerEntry> part(batch.data(), std::min(batch.size(), count - i));
    list.fillEach(i, part);
    for (const PointerEntry& entry : part) group.check(entry);
  }
}

}  // namespace

void checkPointerLine(CheckRun& run, ScriptLine& line, const CommandRow& row) {
  PointerOperands operands = scanPointerOperands(line);
  line.scanned = &operands;
  run.lineOfSerial.push_back(run.line);
  row.handler(run.state, run.script, line);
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
}
