#include "dump/embedded.h"

#include "io/reports.h"

namespace {

void reportAt(Channels& io, EntryReport kind, const PointerEntry& entry, const RomWindow& rom) {
  reportEntry(io.console, kind, entry.serial, entry.pointerAddress, entry.textAddress,
              rom.currentAddress());
}

// Entries whose text the read position has already left behind can no longer be
// written in place; an entry that points at itself is dropped without a word.
void dropPassed(PointerList& list, int32_t address, const RomWindow& rom, Channels& io) {
  while (!list.empty() && list.front().textAddress < address) {
    const PointerEntry& passed = list.front();
    if (passed.isForward()) {
      reportAt(io, EntryReport::AbortWriteForward, passed, rom);
      io.fail();
    } else if (passed.isRewindDirection()) {
      reportAt(io, EntryReport::AbortWriteRewind, passed, rom);
      io.fail();
    }
    list.popFront();
  }
}

void writeEmbWrite(Channels& io, int32_t number) {
  io.outText.put("\n#EMBWRITE(");
  io.outText.dec(number);
  io.outText.put(')');
}

// A forward pointer keeps its serial as its name; a rewind-direction one is named by the
// run-wide counter, so its numbers never repeat across dump commands.
bool writeEmbeddedAt(PointerList& list, int32_t address, int32_t& embWriteNumber,
                     const RomWindow& rom, Channels& io) {
  bool wroteAny = false;
  while (!list.empty() && list.front().textAddress == address) {
    PointerEntry entry = list.front();
    if (entry.isForward()) {
      writeEmbWrite(io, entry.serial);
      reportAt(io, EntryReport::WriteForward, entry, rom);
    } else if (entry.isRewindDirection()) {
      writeEmbWrite(io, embWriteNumber);
      entry.serial = embWriteNumber++;
      reportAt(io, EntryReport::WriteRewind, entry, rom);
    }
    list.popFront();
    wroteAny = true;
  }
  return wroteAny;
}

}  // namespace

void resolveEmbedded(PointerList& list, int32_t address, int32_t& embWriteNumber,
                     const RomWindow& rom, Channels& io) {
  dropPassed(list, address, rom, io);
  if (writeEmbeddedAt(list, address, embWriteNumber, rom, io)) io.outText.put('\n');
}

void insertAndResolve(PointerList& list, const PointerEntry& entry, int32_t& embWriteNumber,
                      const RomWindow& rom, Channels& io) {
  list.insertByText(entry);
  int32_t readAddress = rom.currentAddress();
  if (readAddress > 0) resolveEmbedded(list, readAddress - 1, embWriteNumber, rom, io);
}
