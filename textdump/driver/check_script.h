// `textdump CHECK script`: reads a script, its image, its table and its rewind files as
// DUMP_TEXT would, through the same reader, command table and handlers, with an output
// text that goes nowhere; creates and writes no file. Prints one line per finding (what
// DUMP_TEXT will do with the line, and why) and their count.
#pragma once

#include <string>

#include "driver/run_state.h"

// How a script is read: from chunkedFrom bytes on in chunks of chunkSize, whose lines are
// read apart on the run's threads; tests set these small.
struct CheckReading {
  size_t chunkedFrom = size_t{1} << 20;
  size_t chunkSize = size_t{64} << 10;
};

// 0: no finding; 1: findings; 2: the script cannot be read.
int checkScript(const std::string& path, Console& console, const CheckReading& reading = {});
