// Carries out one dump script; the outcome is in the run state.
#pragma once

#include <string>

#include "driver/run_state.h"

// Reads the script in chunks on the pool from state.dump.tuning.chunkedFrom bytes on, else
// line by line, which costs a small script less.
void runScript(RunState& state, const std::string& path);
