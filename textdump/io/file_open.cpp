#include "io/file_open.h"

#include <sys/stat.h>

std::FILE* openFile(const std::string& path, FileMode mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return nullptr;
  return std::fopen(path.c_str(), mode == FileMode::ReadBinary ? "rb" : "wb");
}
