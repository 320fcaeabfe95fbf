// The port on Windows: the byte-string (code page) forms of the file and memory calls.
// Paths arrive as code page 932 bytes and go on untouched. How failures are shown is the
// front end's: a message box for the dialog, standard error for the command line.
#include <windows.h>

#include "flatimg.h"

namespace {

HANDLE handleOf(PortFile file) {
  return reinterpret_cast<HANDLE>(file);
}

PortFile portFileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<PortFile>(handle);
}

}  // namespace

// A pipe or a device (CON.hdm) would be read until someone writes to it.
PortFile portOpenSource(const char* path) {
  const PortFile file =
      portFileOf(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (file != kNoFile && GetFileType(handleOf(file)) != FILE_TYPE_DISK) {
    CloseHandle(handleOf(file));
    return kNoFile;
  }
  return file;
}

PortFile portCreateNew(const char* path, bool* nameTaken) {
  const PortFile file =
      portFileOf(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  const DWORD error = GetLastError();
  *nameTaken = file == kNoFile && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
  return file;
}

bool portRead(PortFile file, void* buffer, std::uint32_t size, std::uint32_t* delivered) {
  DWORD got = 0;
  const BOOL ok = ReadFile(handleOf(file), buffer, size, &got, nullptr);
  *delivered = got;
  return ok != FALSE;
}

bool portWrite(PortFile file, const void* buffer, std::uint32_t size) {
  DWORD written = 0;
  return WriteFile(handleOf(file), buffer, size, &written, nullptr) != FALSE && written == size;
}

PortCopy portCopyBlocks(PortFile source, PortFile output, int count, unsigned char* buffer,
                        int* copied) {
  for (*copied = 0; *copied < count; ++*copied) {
    std::uint32_t delivered = 0;
    if (!portRead(source, buffer, kTrackSize, &delivered) || delivered != kTrackSize) {
      return PortCopy::kReadFailed;
    }
    if (!portWrite(output, buffer, kTrackSize)) return PortCopy::kWriteFailed;
  }
  return PortCopy::kCopied;
}

bool portSeek(PortFile file, std::uint64_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(handleOf(file), position, nullptr, FILE_BEGIN) != FALSE;
}

std::uint64_t portSizeOf(PortFile file) {
  DWORD high = 0;
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return (std::uint64_t{high} << 32) | low;
}

bool portSync(PortFile file) {
  return FlushFileBuffers(handleOf(file)) != FALSE;
}

bool portClose(PortFile file) {
  return CloseHandle(handleOf(file)) != FALSE;
}

// The name itself: a link opened as a link (FILE_FLAG_OPEN_REPARSE_POINT), with no access.
bool portIsNamed(PortFile file, const char* path) {
  const HANDLE named = CreateFileA(
      path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open{};
  BY_HANDLE_FILE_INFORMATION name{};
  const bool same = GetFileInformationByHandle(handleOf(file), &open) != FALSE &&
                    GetFileInformationByHandle(named, &name) != FALSE &&
                    open.dwVolumeSerialNumber == name.dwVolumeSerialNumber &&
                    open.nFileIndexHigh == name.nFileIndexHigh &&
                    open.nFileIndexLow == name.nFileIndexLow;
  CloseHandle(named);
  return same;
}

// MoveFileExA replaces a read-only file no more than CreateFileA would open it, so a
// write-protected image is kept here without asking.
PortNaming portRename(const char* from, const char* to, bool replace) {
  if (MoveFileExA(from, to, replace ? MOVEFILE_REPLACE_EXISTING : 0) != FALSE) {
    return PortNaming::kNamed;
  }
  const DWORD error = GetLastError();
  if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    return PortNaming::kNameTaken;
  }
  return PortNaming::kFailed;
}

void portRemove(const char* path) {
  DeleteFileA(path);
}

void* portAllocate(std::size_t size) {
  return LocalAlloc(LMEM_FIXED, size);
}

void portFree(void* block) {
  LocalFree(block);
}
