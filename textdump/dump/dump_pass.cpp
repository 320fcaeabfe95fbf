#include "dump/dump_pass.h"

#include <optional>

#include "dump/embedded.h"
#include "dump/parallel_pass.h"
#include "io/reports.h"
#include "text/extract.h"

namespace {

constexpr int32_t kBankShift = 16;

// Only banks 0 to FF have ranges; addresses outside them are not recorded.
void noteTextStart(PassCounters& counters, int32_t address) {
  if (!WrittenMarks::inRange(address)) return;
  int32_t& low = counters.bankLow[static_cast<size_t>(address >> kBankShift)];
  if (address < low) low = address;
}

void noteTextEnd(PassCounters& counters, int32_t address) {
  if (!WrittenMarks::inRange(address)) return;
  int32_t& high = counters.bankHigh[static_cast<size_t>(address >> kBankShift)];
  if (address > high) high = address;
}

// The first rewind entry whose text lies before textAddress and that survives the
// resolution at the read position; an entry the resolution removes is never trapped.
std::optional<PointerEntry> nextTrap(DumpState& state, TextEnv& env, int32_t textAddress) {
  PointerList& rewind = state.rewindList;
  while (!rewind.empty() && rewind.front().textAddress < textAddress) {
    size_t before = rewind.size();
    int32_t readAddress = env.rom.currentAddress();
    if (readAddress > 0) {
      resolveEmbedded(rewind, readAddress - 1, state.embWriteNumber, env.rom, env.io);
    }
    // The resolution removes from the front only, so any removal took the entry we saw.
    if (rewind.size() == before) return rewind.front();
  }
  return std::nullopt;
}

// A trapped entry is written as a code block. When its text was not read, no later
// resolution would remove it, so it leaves the list here instead of trapping forever.
bool writeTrap(DumpState& state, PassCounters& counters, TextEnv& env, int32_t textAddress) {
  std::optional<PointerEntry> trapped = nextTrap(state, env, textAddress);
  if (!trapped) return false;
  reportEntry(env.io.console, EntryReport::Trap, trapped->serial, trapped->pointerAddress,
              trapped->textAddress, env.rom.currentAddress());
  env.io.outText.put("\n//[");
  env.io.outText.hex(static_cast<uint32_t>(trapped->textAddress), 6);
  env.io.outText.put(" - CODE]\n");
  env.io.place = {trapped->textAddress, {}};
  readTextBlock(counters, env, trapped->textAddress, true);
  int32_t readAddress = env.rom.currentAddress();
  if (counters.record != nullptr) counters.record->code(trapped->textAddress, readAddress);
  bool resolvedLater = readAddress > 0 && readAddress - 1 >= trapped->textAddress;
  if (!resolvedLater) state.rewindList.popFront();
  return true;
}

// The pass over textList itself, with the rewind list's traps.
struct ListWalk {
  static constexpr bool kWrites = true;
  DumpState& state;
  PassCounters counters{
      state.textNumber,  state.bankLow,
      state.bankHigh,    state.dumpMode,
      state.fixedString, state.record != nullptr ? &state.record->callerWalk() : nullptr};

  bool empty() const { return state.textList.empty(); }
  const PointerEntry& front() const { return state.textList.front(); }
  void take() {
    state.textList.popFront();
    --state.pendingTexts;
  }
  bool trap(TextEnv& env, int32_t textAddress) {
    return writeTrap(state, counters, env, textAddress);
  }
  bool written(int32_t address) const { return state.written.test(address); }
  void markWritten(int32_t address) { state.written.mark(address); }
  void missed(int32_t) {}
  void reached(int32_t) {}
};

// The listing written on the pool's aside work while the pass renders what follows, for
// as long as the pass runs on this thread: the write() calls of a 49 MB listing took 23 ms
// of a 110 ms pass. However the pass ends, the write in flight is waited for here, so that
// what closes the listing later (on the aside work too, with a map) finds none.
class WritesAside {
 public:
  WritesAside(OutputText& out, WorkPool* pool) : out_(out) {
    if (pool != nullptr) out_.writeAside(*pool);
  }
  WritesAside(const WritesAside&) = delete;
  WritesAside& operator=(const WritesAside&) = delete;
  ~WritesAside() { out_.writeInPlace(); }

 private:
  OutputText& out_;
};

void endPass(DumpState& state, TextEnv& env) {
  if (state.pendingTexts != 0) {
    reportBadTextCount(env.io.console, state.pendingTexts);
  }
  state.pendingTexts = 0;
  if (state.warnString && !state.fixedString) {
    auto readAddress = static_cast<uint32_t>(env.rom.currentAddress());
    env.io.outText.put("\n#WARN($");
    env.io.outText.hex(readAddress);
    env.io.outText.put(", \"");
    env.io.outText.hex(readAddress);
    env.io.outText.put("\")\n\n");
  }
}

}  // namespace

void readTextBlock(PassCounters& counters, TextEnv& env, int32_t textAddress, bool write) {
  env.rom.seek(textAddress);
  noteTextStart(counters, env.rom.currentAddress());
  if (counters.dumpMode == DumpMode::kTerminated) {
    write ? extractTerminated(env) : skipTerminated(env);
  } else if (counters.dumpMode == DumpMode::kFixedLength) {
    write ? extractFixed(env) : skipFixed(env);
  }
  noteTextEnd(counters, env.rom.currentAddress());
  if (write) env.io.outText.put("\n\n");
}

void dumpPass(DumpState& state, TextEnv& text) {
  state.textNumber = 0;
  if (state.record != nullptr) state.record->prepare(text.rom.loadedCount());
  dumpFrontInParallel(state, text);
  ListWalk walk{state};
  WritesAside aside(text.io.outText, state.pool);
  while (!walk.empty() && dumpStep(walk, text)) {
  }
  endPass(state, text);
  if (state.record != nullptr) state.record->endPass();
}
