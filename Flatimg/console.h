// How the command line speaks on its console: one implementation for each platform, so
// that its lines come out in the encoding its console shows.
#pragma once

#include <cstdio>

#include "flatimg.h"

// How the bytes of the program's arguments are read when their file names are cut.
PathBytes argumentPathBytes();
// A path or file name as the platform gave it.
void writeName(std::FILE* stream, const char* name);
void writeText(std::FILE* stream, const Text& text);
