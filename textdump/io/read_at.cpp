/*
 * Repeats positioned reads until count bytes have come, the file ends or a read fails. The caller
 * gets only the total, so an end and a failure look alike.
 */
#include "io/read_at.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <unistd.h>

#include <cerrno>
#else
#include <mutex>
#endif

size_t readAt(std::FILE* file, uint64_t offset, char* to, size_t count) {
  size_t taken = 0;
#if defined(_WIN32)
  auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  while (taken < count) {
    OVERLAPPED at{};
    uint64_t from = offset + taken;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    size_t asked = count - taken;
    // ReadFile takes a 32-bit count, so a larger request goes in parts of at most 1 GiB.
    DWORD part = asked > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(asked);
    DWORD got = 0;
    if (!ReadFile(handle, to + taken, part, &got, &at) || got == 0) break;
    taken += got;
  }
#elif defined(__unix__) || defined(__APPLE__)
  int descriptor = ::fileno(file);
  while (taken < count) {
    ssize_t got =
        ::pread(descriptor, to + taken, count - taken, static_cast<off_t>(offset + taken));
    // A signal interrupted the call before it read anything, so the same place is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    taken += static_cast<size_t>(got);
  }
#else
  // Seeking moves the position shared by all users of the file, so seek and read stay under one
  // lock.
  static std::mutex turns;
  std::lock_guard<std::mutex> lock(turns);
  if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0) {
    taken = std::fread(to, 1, count, file);
  }
#endif
  return taken;
}
