// One run state kept over many inputs and put back to its start values before each: a fresh
// state per input spends its time making the big arrays and starting the pool's threads.
#pragma once

#include "driver/run_state.h"

namespace fuzz {

inline void putBackToStart(RunState& state) {
  state.closeFiles();
  state.io.outText.forgetInputs();  // the files of earlier inputs are gone, their numbers reused
  state.io.exitStatus = 0;
  state.stopped = false;
  state.table.clear();
  state.rom.loadBytes({});
  state.code = CodeSettings{};
  DumpState& dump = state.dump;
  dump.rewindList.clear();
  dump.pendingTexts = dump.embWriteNumber = 0;
  dump.dumpMode = DumpMode::kTerminated;
  dump.fixedString = dump.warnString = false;
  resetRunState(state);
}

}  // namespace fuzz
