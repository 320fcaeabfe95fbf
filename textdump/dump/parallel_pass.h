// The long front of a dump pass spread over the run's threads. The entries are cut into
// pieces at text boundaries; each piece is rendered into memory on its own, and the
// pieces are passed on in order, so the output is byte for byte the one-thread pass.
#pragma once

#include <cstddef>

#include "dump/dump_state.h"
#include "text/text_env.h"

// How a pass is cut; tests make the pieces small to drive the split on a few entries.
struct PassSplit {
  size_t minEntries = 16384;   // a shorter pass runs on the caller's thread alone
  size_t pieceEntries = 2048;  // entries of one piece, about (a piece ends at a text)
  size_t guessEntries = 64;    // entries read before a piece to guess the read position there
  size_t piecesPerThread = 2;  // pieces rendered at once per thread; bounds the memory
};

// Whether a pass on state can be spread (enough entries given): more than one thread, and
// no rewind entry that could be trapped.
bool passCanSpread(const DumpState& state);

// At the start of a pass (textNumber 0): writes the texts of state.textList below the
// sentinel's address and takes their entries off the list, when the pass is long enough,
// has more than one thread, and no rewind entry can be trapped. Otherwise does nothing.
void dumpFrontInParallel(DumpState& state, TextEnv& env, const PassSplit& split);
