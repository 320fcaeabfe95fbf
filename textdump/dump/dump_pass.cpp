#include "dump/dump_pass.h"

#include <optional>

#include "dump/embedded.h"
#include "dump/pointer_lines.h"
#include "io/reports.h"
#include "text/extract.h"

namespace {

constexpr int32_t kBankShift = 16;

void takeFront(DumpState& state) {
  state.textList.popFront();
  --state.pendingTexts;
}

// The header, then one line per pointer to this text; the further entries of the same
// text leave textList here, each counted as written.
void writeHeaderAndPointers(DumpState& state, Sink& out, const PointerEntry& first) {
  out.put("\n//[");
  out.hex(static_cast<uint32_t>(first.textAddress), 6);
  out.put(" = ");
  out.hex(static_cast<uint32_t>(state.textNumber), 4);
  out.put(']');
  ++state.textNumber;
  bool fixed = state.fixedString != 0;
  if (first.pointerAddress != kNone) writeFirstPointerLines(out, first, fixed);
  while (!state.textList.empty() && state.textList.front().textAddress == first.textAddress) {
    const PointerEntry& further = state.textList.front();
    if (further.pointerAddress != kNone) writeFurtherPointerLine(out, further, fixed);
    ++state.textNumber;
    takeFront(state);
  }
  out.put('\n');
}

// Only banks 0 to FF have ranges; addresses outside them are not recorded.
void noteTextStart(DumpState& state, int32_t address) {
  if (!AddressFlags::inRange(address)) return;
  int32_t& low = state.bankLow[static_cast<size_t>(address >> kBankShift)];
  if (address < low) low = address;
}

void noteTextEnd(DumpState& state, int32_t address) {
  if (!AddressFlags::inRange(address)) return;
  int32_t& high = state.bankHigh[static_cast<size_t>(address >> kBankShift)];
  if (address > high) high = address;
}

void writeTextBlock(DumpState& state, TextEnv& env, int32_t textAddress) {
  env.rom.seek(textAddress);
  noteTextStart(state, env.rom.currentAddress());
  if (state.dumpMode == 0) {
    extractTerminated(env);
  } else if (state.dumpMode == 1) {
    extractFixed(env);
  }
  noteTextEnd(state, env.rom.currentAddress());
  env.io.outText.put("\n\n");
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
bool writeTrap(DumpState& state, TextEnv& env, int32_t textAddress) {
  std::optional<PointerEntry> trapped = nextTrap(state, env, textAddress);
  if (!trapped) return false;
  reportTrap(env.io.console, trapped->serial, trapped->pointerAddress, trapped->textAddress,
             env.rom.currentAddress());
  env.io.outText.put("\n//[");
  env.io.outText.hex(static_cast<uint32_t>(trapped->textAddress), 6);
  env.io.outText.put(" - CODE]\n");
  writeTextBlock(state, env, trapped->textAddress);
  int32_t readAddress = env.rom.currentAddress();
  bool settlesLater = readAddress > 0 && readAddress - 1 >= trapped->textAddress;
  if (!settlesLater) state.rewindList.popFront();
  return true;
}

void endPass(DumpState& state, TextEnv& env) {
  if (state.pendingTexts != 0) {
    reportBadTextCount(env.io.console, state.pendingTexts);
  }
  state.pendingTexts = 0;
  if (state.warnString != 0 && state.fixedString == 0) {
    auto readAddress = static_cast<uint32_t>(env.rom.currentAddress());
    env.io.outText.put("\n#WARN($");
    env.io.outText.hex(readAddress);
    env.io.outText.put(", \"");
    env.io.outText.hex(readAddress);
    env.io.outText.put("\")\n\n");
  }
}

// One step of the pass; false once the sentinel (or an entry at its address) is reached.
bool dumpStep(DumpState& state, TextEnv& env) {
  PointerEntry entry = state.textList.front();
  if (env.rom.currentAddress() > entry.textAddress) {
    reportMissed(env.io.console, entry.pointerAddress, entry.textAddress);
    env.io.fail();
    takeFront(state);
    return true;
  }
  if (writeTrap(state, env, entry.textAddress)) return true;
  if (entry.textAddress == kSentinelAddress) return false;
  takeFront(state);
  if (state.addressFlags.test(entry.textAddress, AddressFlags::kWritten)) {
    reportDuplicate(env.io.console, entry.pointerAddress, entry.textAddress);
    return true;
  }
  state.addressFlags.mark(entry.textAddress, AddressFlags::kWritten);
  writeHeaderAndPointers(state, env.io.outText, entry);
  writeTextBlock(state, env, entry.textAddress);
  return true;
}

}  // namespace

void dumpPass(DumpState& state, TextEnv& text) {
  state.textNumber = 0;
  while (!state.textList.empty() && dumpStep(state, text)) {
  }
  endPass(state, text);
}
