// The pointer lines in front of a row of prepared chunks (from a given line of the first),
// up to their first line of another kind or the end of a chunk that stops the script or
// failed, queued as their commands one after another queue them, but written into the list
// on many threads: the slots and the label room are handed out first, in order, and then
// every chunk fills its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/commands.h"
#include "driver/run_state.h"
#include "driver/script_chunks.h"
#include "dump/label_arena.h"
#include "dump/pointer_list.h"

class LeadingPointers {
 public:
  // Hands out the list's slots for the lines and moves the run on as queueing them would:
  // serials, pending texts, the raw index, the read position. The lines begin at line
  // firstLine of the first chunk. False, with nothing done, when a chunk's labels need more
  // room than one part can be given, or when there are fewer than fewest lines.
  bool plan(RunState& state, ScriptState& script, const ScriptChunk* chunks, size_t count,
            size_t firstLine = 0, size_t fewest = 0);
  size_t parts() const { return parts_.size(); }
  // Writes the lines of one part into their slots; parts may be written at once.
  void fill(size_t part);
  // Where the lines planned end: the chunk, and the line in it (0 past the last chunk).
  size_t endChunk() const { return endChunk_; }
  size_t endLine() const { return endLine_; }

 private:
  struct Part {
    const ScriptChunk* chunk;
    size_t from;       // the chunk's first line of the part
    size_t lines;      // how many
    size_t offset;     // in the run
    int32_t rawIndex;  // as its first line finds it
    LabelArena::Room labels;
    size_t labelBytes;
  };

  PointerList* list_ = nullptr;
  PointerList::OpenRun run_{};
  ScriptState script_;
  std::vector<Part> parts_;
  size_t endChunk_ = 0;
  size_t endLine_ = 0;
};
