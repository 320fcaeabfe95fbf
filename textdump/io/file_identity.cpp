/*
 * Asks the system for the two numbers that tell one file from another: on Windows through a
 * handle, which a path must first be opened to get, elsewhere by fstat or stat. A failed query
 * gives an empty result, not an identity of zeros.
 */
#include "io/file_identity.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "io/windows_unicode.h"

namespace {

std::optional<FileIdentity> identityOfHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &info)) {
    return std::nullopt;
  }
  // The high half is widened before the shift, which would otherwise push its bits out: high 1 and
  // low 2 give 0x100000002.
  return FileIdentity{info.dwVolumeSerialNumber,
                      static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

}  // namespace

std::optional<FileIdentity> identityOf(std::FILE* file) {
  return identityOfHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))));
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  // No access asked for, and sharing everything: this only looks, and disturbs no one.
  HANDLE handle = CreateFileW(widePathOf(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = identityOfHandle(handle);
  CloseHandle(handle);
  return identity;
}

#else
#include <sys/stat.h>

std::optional<FileIdentity> identityOf(std::FILE* file) {
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

std::optional<FileIdentity> identityOfPath(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link gives its target's identity, and one whose target is gone gives
  // none.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

#endif
