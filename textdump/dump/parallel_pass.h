// The long front of a dump pass spread over the run's threads. The entries are cut into
// segments at text boundaries; each segment is rendered into memory on its own, and the
// segments are passed on in order, so the output is byte for byte the one-thread pass.
#pragma once

#include <cstddef>

#include "dump/dump_state.h"
#include "text/text_env.h"

// Whether a pass over entries entries spreads over state.pool: from tuning.passSpreadFrom
// entries on, with two threads or more, and no rewind entry that could be trapped.
bool passWillSpread(const DumpState& state, size_t entries);

// At the start of a pass, when passWillSpread: writes the texts of textList below the
// sentinel's address and takes their entries off the list. Else does nothing.
void dumpFrontInParallel(DumpState& state, TextEnv& env);
