// Carries out one dump script; the outcome is in the run state.
#pragma once

#include <cstddef>
#include <string>

#include "driver/run_state.h"

// How a script is read. From parallelFrom bytes on it is read in chunks, a window of
// chunksPerThread for every thread of the run's pool at a time, whose lines are found on
// the pool and then run in order; a smaller script is read line by line, which costs less
// for it. Tests set these small to drive the chunked reading over small scripts.
struct ScriptReading {
  size_t parallelFrom = size_t{1} << 20;
  size_t chunkSize = size_t{32} << 10;
  size_t chunksPerThread = 2;
  // From this many pointer lines on, those that follow a line of another kind in a window
  // are written into the list on the pool; fewer are queued one by one.
  size_t poolFillFrom = 4096;
};

void runScript(RunState& state, const std::string& path, const ScriptReading& reading = {});
