// `textdump FIND_POINTERS IMAGE TABLE [options]`: a draft dump script on standard output,
// a summary on standard error.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.h"

// args as after the program name, args[0] being FIND_POINTERS. Returns the exit status:
// 0, or -1 when an input or an option is unfit or nothing was found.
int findPointers(const std::vector<std::string>& args, Console& console);
