// Pointer lines (RAW, RAW_LOGICAL) added to textList as one run of entries: plan hands out
// the list's slots in line order and moves the run on as the lines one after another would;
// fill then writes the lines of one part into their slots, parts on any threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "driver/commands.h"
#include "driver/run_state.h"
#include "driver/script_chunks.h"
#include "dump/label_arena.h"
#include "dump/pointer_list.h"

// Pointer lines that lie one after another, their counts, and the texts they lie in.
struct PointerLines {
  const PreparedLine* lines = nullptr;
  PointerCounts counts;
  LineTexts texts;
};

class PointerRun {
 public:
  // Hands out the slots of runs' lines in order and moves serials, pending texts, raw index
  // and read position on. A run with more than LabelArena::kMostReserved label bytes splits.
  void plan(RunState& state, ScriptState& script, std::span<const PointerLines> runs);
  size_t parts() const { return parts_.size(); }
  // Writes the lines of one part into their slots.
  void fill(size_t part);

 private:
  struct Part {
    PointerLines lines;
    size_t offset;     // of its first line in the run
    int32_t rawIndex;  // as its first line finds it
    LabelArena::Reservation labels;
  };

  void split(const PointerLines& lines);

  PointerList* list_ = nullptr;
  PointerList::OpenRun run_{};
  ScriptState script_;
  std::vector<Part> parts_;
  size_t total_ = 0;
  size_t logical_ = 0;
};

// plan and fill on the caller's thread: the same as the lines' commands one after another.
void addPointerLines(RunState& state, ScriptState& script, const PointerLines& lines);
