// A dump pass: every text of textList in address order with its header and pointer lines,
// rewind entries before them as code blocks, duplicates and missed texts reported. One step
// serves the pass over the list itself and the segments of a pass rendered on several threads:
// each caller hands in a walk, which says where its entries come from, how it tells and
// marks written texts, and what it counts.
//
// A walk offers: empty(), front() (valid until take()), take(), trap(env, textAddress)
// (writes a trapped rewind entry, true when it did), written(address), markWritten(address),
// missed(address) and reached(address) (told of every entry the read position has passed
// and of every other), counters (a PassCounters), and kWrites: false for a walk that
// only needs what the pass decides and counts, and where it leaves the read position: it
// writes and reports nothing, and its entries need only their two addresses.
#pragma once

#include <array>
#include <cstdint>

#include "dump/dump_state.h"
#include "dump/pass_record.h"
#include "dump/pointer_entry.h"
#include "dump/pointer_lines.h"
#include "io/reports.h"
#include "text/text_env.h"

// What a pass counts besides its output: the text numbers and the range of the texts
// read in each 64 KiB bank.
struct PassCounters {
  int32_t& textNumber;
  std::array<int32_t, 256>& bankLow;   // lowest text start seen in each bank
  std::array<int32_t, 256>& bankHigh;  // highest text end seen in each bank
  DumpMode dumpMode;
  bool fixedString;
  WalkRecorder* record = nullptr;  // what the pass did, kept only for a coverage map
};

// Reads the text at textAddress in the pass's mode, noting its bank range, and writes it
// when write is set.
void readTextBlock(PassCounters& counters, TextEnv& env, int32_t textAddress, bool write);

// The header, then one line per pointer to this text (when the walk writes); the further
// entries of the same text are taken here, each counted as written.
template <class Walk>
void takePointers(Walk& walk, Sink& out, const PointerEntry& first) {
  PassCounters& counters = walk.counters;
  bool fixed = counters.fixedString;
  if constexpr (Walk::kWrites) {
    out.put("\n//[");
    out.hex(static_cast<uint32_t>(first.textAddress), 6);
    out.put(" = ");
    out.hex(static_cast<uint32_t>(counters.textNumber), 4);
    out.put(']');
    if (first.pointerAddress != kNone) writeFirstPointerLines(out, first, fixed);
  }
  ++counters.textNumber;
  while (!walk.empty() && walk.front().textAddress == first.textAddress) {
    const PointerEntry& further = walk.front();
    if (Walk::kWrites && further.pointerAddress != kNone) {
      writeFurtherPointerLine(out, further, fixed);
    }
    if (Walk::kWrites && counters.record != nullptr) counters.record->pointer(further);
    ++counters.textNumber;
    walk.take();
  }
  if constexpr (Walk::kWrites) out.put('\n');
}

// One step of the pass; false once the sentinel (or an entry at its address) is reached.
template <class Walk>
bool dumpStep(Walk& walk, TextEnv& env) {
  PointerEntry entry = walk.front();
  WalkRecorder* record = walk.counters.record;
  if (env.rom.currentAddress() > entry.textAddress) {
    if (record != nullptr) {
      record->missed(entry, env.rom.currentAddress());
      record->pointer(entry);
    }
    walk.missed(entry.textAddress);
    reportMissed(env.io.console, entry.pointerAddress, entry.textAddress);
    env.io.fail();
    walk.take();
    return true;
  }
  walk.reached(entry.textAddress);
  if (walk.trap(env, entry.textAddress)) return true;
  if (entry.textAddress == kSentinelAddress) return false;
  walk.take();
  if (record != nullptr) record->pointer(entry);
  if (walk.written(entry.textAddress)) {
    reportDuplicate(env.io.console, entry.pointerAddress, entry.textAddress);
    return true;
  }
  walk.markWritten(entry.textAddress);
  if constexpr (Walk::kWrites) env.io.place = {entry.textAddress, entry.labelText()};
  takePointers(walk, env.io.outText, entry);
  uint64_t missingBefore = env.io.missingCodes;
  readTextBlock(walk.counters, env, entry.textAddress, Walk::kWrites);
  if (Walk::kWrites && record != nullptr) {
    record->listed(entry, env.rom.currentAddress(), env.io.missingCodes != missingBefore);
  }
  return true;
}

// Expects textList to end with the sentinel (text address kSentinelAddress). A long pass
// is spread over state.pool (passWillSpread); what it writes is the same either way.
void dumpPass(DumpState& state, TextEnv& text);
