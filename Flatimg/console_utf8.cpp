// The console where there is no Windows: arguments and names go out as the system gave
// them, the program's texts in UTF-8.
#include <sys/stat.h>

#include <cstring>

#include "console.h"

std::vector<std::string> programArguments(int argc, char** argv) {
  return {argv, argv + argc};
}

PathBytes argumentPathBytes() {
  return PathBytes::kPlain;
}

void writeName(std::FILE* stream, const char* name) {
  std::fwrite(name, 1, std::strlen(name), stream);
}

void writeText(std::FILE* stream, const Text& text) {
  std::fwrite(text.utf8, 1, std::strlen(text.utf8), stream);
}

bool identityOf(const char* path, FileIdentity* identity) {
  struct stat status {};
  if (::stat(path, &status) != 0) return false;
  *identity = {static_cast<std::uint64_t>(status.st_dev),
               static_cast<std::uint64_t>(status.st_ino)};
  return true;
}
