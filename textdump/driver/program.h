// The program: `textdump DUMP_TEXT script`, or `textdump --help` / `--version`, run on a
// console that the caller hands in.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.h"

// args are the arguments after the program name. Returns the exit status (0 or -1).
int runTextdump(const std::vector<std::string>& args, Console console);
