// The program: `textdump DUMP_TEXT script`, or `textdump --help` / `--version`, run on a
// console that the caller hands in.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.h"

// args are the arguments after the program name. Returns the exit status (0 or -1).
// How a run ends: tidy, everything let go (tests and fuzzers make many runs in one
// process), or, for main(), its state and threads left to the exit where that is safe.
enum class RunEnd { kTidy, kProcessExits };

int runTextdump(const std::vector<std::string>& args, Console console, RunEnd end = RunEnd::kTidy);
