// How the command line speaks on its console: one implementation for each platform, so
// that its lines come out in the encoding its console shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "flatimg.h"

// The program's arguments, its own name first, as the paths and names that the port takes.
std::vector<std::string> programArguments(int argc, char** argv);
// How the bytes of the program's arguments are read when their file names are cut.
PathBytes argumentPathBytes();
// A path or file name as the platform gave it.
void writeName(std::FILE* stream, const char* name);
void writeText(std::FILE* stream, const Text& text);

// What tells a file apart from every other on the system, under whichever name it is seen.
struct FileIdentity {
  std::uint64_t volume;
  std::uint64_t number;
  auto operator<=>(const FileIdentity&) const = default;
};
// False when no file has that name (a link leads on to its file).
bool identityOf(const char* path, FileIdentity* identity);
