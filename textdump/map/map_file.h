// The map replaces the file at its path only once it is complete.
#pragma once

#include <string>
#include <string_view>

// Writes bytes to a file beside path, then renames it to path. False when a step fails;
// the file beside is then removed and whatever was at path is left as it was.
bool writeBeside(const std::string& path, std::string_view bytes);
