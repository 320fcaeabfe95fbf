/*
 * Opens files in binary mode, asking the opener set by openFilesFirstWith, if there is one, before
 * the file system.
 */
#include "io/file_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <new>

#if defined(_WIN32)
#include <windows.h>

#include "io/windows_unicode.h"

bool namesFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widePathOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#else
bool namesFolder(const std::string& path) {
  struct stat info {};
  // A link to a folder counts as a folder, since stat follows it; a path where nothing exists does
  // not, so writing can still create a file there.
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

namespace {
FileOpener firstOpener = nullptr;
}

void openFilesFirstWith(FileOpener opener) {
  firstOpener = opener;
}

std::FILE* openFile(const std::string& path, FileMode mode) {
  if (firstOpener != nullptr) {
    // A file from the opener is returned without the folder check below.
    if (std::FILE* file = firstOpener(path, mode)) return file;
  }
  if (namesFolder(path)) return nullptr;
#if defined(_WIN32)
  std::FILE* file = _wfopen(widePathOf(path).c_str(), mode == FileMode::ReadBinary ? L"rb" : L"wb");
#else
  std::FILE* file = std::fopen(path.c_str(), mode == FileMode::ReadBinary ? "rb" : "wb");
#endif
  // No memory for the stream is no missing file: the run ends as out of memory.
  if (file == nullptr && errno == ENOMEM) throw std::bad_alloc();
  return file;
}
