#include "io/file_open.h"

#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include "io/windows_unicode.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
bool namesFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(widePathOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
#else
bool namesFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
#endif

}  // namespace

std::FILE* openFile(const std::string& path, FileMode mode) {
  if (namesFolder(path)) return nullptr;
#if defined(_WIN32)
  return _wfopen(widePathOf(path).c_str(), mode == FileMode::ReadBinary ? L"rb" : L"wb");
#else
  return std::fopen(path.c_str(), mode == FileMode::ReadBinary ? "rb" : "wb");
#endif
}

std::FILE* openFileToRewrite(const std::string& path) {
#if defined(_WIN32)
  return openFile(path, FileMode::WriteBinary);
#else
  if (namesFolder(path)) return nullptr;
  // The mode that fopen gives a new file, the process's umask applied.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) ::close(descriptor);
  return file;
#endif
}

bool openFileSize(std::FILE* file, uint64_t& size) {
#if defined(_WIN32)
  __int64 length = _filelengthi64(_fileno(file));
  if (length < 0) return false;
  size = static_cast<uint64_t>(length);
#else
  struct stat info {};
  if (::fstat(fileno(file), &info) != 0) return false;
  size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
#endif
  return true;
}

bool cutAtPosition(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#if defined(_WIN32)
  __int64 position = _ftelli64(file);
  return position >= 0 && _chsize_s(_fileno(file), position) == 0;
#else
  off_t position = ::ftello(file);
  return position >= 0 && ::ftruncate(fileno(file), position) == 0;
#endif
}
