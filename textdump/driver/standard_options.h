// The two options every command-line user tries first. They are answered only when the
// first argument is exactly one of them, so that every other argument form keeps its
// old meaning.
#pragma once

#include <string>
#include <vector>

#include "driver/run_state.h"

// If args[0] is exactly "--help" or "--version", writes its answer (io/reports) to
// standard output and returns true; otherwise writes nothing and returns false.
bool answerStandardOption(const std::vector<std::string>& args, Console& console);
