// The port on Windows: the byte-string (code page) forms of the file, message box and
// memory calls. Paths and texts arrive as code page 932 bytes and go on untouched.
#include <windows.h>

#include "flatimg.h"

namespace {

HWND messageOwner = nullptr;

HANDLE handleOf(PortFile file) {
  return reinterpret_cast<HANDLE>(file);
}

PortFile portFileOf(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<PortFile>(handle);
}

}  // namespace

void portSetMessageOwner(void* window) {
  messageOwner = static_cast<HWND>(window);
}

PortFile portOpenSource(const char* path) {
  return portFileOf(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

PortFile portCreateOutput(const char* path) {
  return portFileOf(CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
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

std::uint64_t portSizeOf(PortFile file) {
  DWORD high = 0;
  const DWORD low = GetFileSize(handleOf(file), &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return 0;
  return (std::uint64_t{high} << 32) | low;
}

void portClose(PortFile file) {
  CloseHandle(handleOf(file));
}

void portShowFailure(const char* /*path*/, const char* message) {
  MessageBoxA(messageOwner, message, texts::kCaption.cp932, MB_OK);
}

void* portAllocate(std::size_t size) {
  return LocalAlloc(LMEM_FIXED, size);
}

void portFree(void* block) {
  LocalFree(block);
}
