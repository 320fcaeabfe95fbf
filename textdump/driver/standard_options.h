// The two options every command-line user tries first. They are answered only when the
// first argument is exactly one of them, so that every other argument form keeps its
// old meaning.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/run_state.h"

// The text of --help: the argument form, what a run reads and writes, where to read more.
extern const std::string_view kUsageText;

// If args[0] is exactly "--help" or "--version", writes its text to standard output and
// returns true; otherwise writes nothing and returns false.
bool answerStandardOption(const std::vector<std::string>& args, Console& console);
