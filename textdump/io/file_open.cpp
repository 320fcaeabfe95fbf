#include "io/file_open.h"

#include <sys/stat.h>

bool namesFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::FILE* openFile(const std::string& path, FileMode mode) {
  if (namesFolder(path)) return nullptr;
  return std::fopen(path.c_str(), mode == FileMode::ReadBinary ? "rb" : "wb");
}
