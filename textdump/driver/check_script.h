// `textdump CHECK script`: reads a script, its image, its table and its rewind files as
// DUMP_TEXT would, through the same reader, command table and handlers, with an output
// text that goes nowhere; creates and writes no file. Prints one line per finding (what
// DUMP_TEXT will do with the line, and why) and their count.
#pragma once

#include <string>

#include "driver/run_state.h"
#include "dump/tuning.h"

// 0: no finding; 1: findings; 2: the script cannot be read. From tuning.chunkedFrom bytes
// on, the script is read in chunks whose lines are read apart on the run's threads.
int checkScript(const std::string& path, Console& console, const Tuning& tuning = kDefaultTuning);
