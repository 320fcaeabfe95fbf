// The program: `textdump DUMP_TEXT script`, or `textdump --help` / `--version`, run on a
// console that the caller hands in.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.h"

// How a run ends: tidily, everything it held let go (tests and fuzzers make many runs in
// one process), or, for a process that ends as soon as the run returns, leaving its memory
// and threads to the system where that is safe (io/process_exit.h).
enum class RunEnd { kTidy, kProcessExits };

// args are the arguments after the program name. Returns the exit status (0 or -1).
int runTextdump(const std::vector<std::string>& args, Console console, RunEnd end = RunEnd::kTidy);
