#include "io/file_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

bool namesFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::FILE* openFile(const std::string& path, FileMode mode) {
  if (namesFolder(path)) return nullptr;
  std::FILE* file = std::fopen(path.c_str(), mode == FileMode::ReadBinary ? "rb" : "wb");
  // No memory for the stream is no missing file: the run ends as out of memory.
  if (file == nullptr && errno == ENOMEM) throw std::bad_alloc();
  return file;
}
