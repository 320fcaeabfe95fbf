// A long script read in chunks. Three windows of chunks go round: while the lines of one
// run, the pool finds the lines of the next and reads the one after it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "driver/commands.h"
#include "driver/pointer_run.h"
#include "driver/run_state.h"
#include "driver/script_chunks.h"
#include "dump/tuning.h"
#include "io/text_reader.h"

class ChunkedScript {
 public:
  ChunkedScript(RunState& state, ScriptState& script, TextReader& reader, const Tuning& tuning);
  // Runs every line of the script in order; a failure met in a chunk is thrown at its place.
  void run();

 private:
  // Where the running of a window's lines has come to.
  struct Place {
    size_t chunk = 0;
    size_t line = 0;
  };
  struct Window {
    std::vector<ScriptChunk> chunks;
    size_t filled = 0;
    bool last = false;  // no chunk follows its chunks
    Place place;
  };

  void read(Window& window);
  void prepare(Window& window, size_t chunk);
  bool planPointers(Window& window, size_t fewest);
  void queuePointers(Window& window);
  void releaseUnread(Window& next, Window& preparing);
  bool finish(Window& window);
  void reserveFromFirst(const Window& window);

  RunState& state_;
  ScriptState& script_;
  const Tuning& tuning_;
  ChunkCutter cutter_;
  size_t fileSize_;
  std::array<Window, 3> windows_;
  PointerRun pointers_;
  std::vector<PointerLines> runs_;  // what planPointers hands to pointers_
  Place planEnd_;                   // where the lines planPointers took end
};
