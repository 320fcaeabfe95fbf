// The port on POSIX systems, for the command line. POSIX has no share modes, so a source
// that another program is writing is read all the same; failures the dialog would show in
// a message box go to standard error as "flatimg: PATH: MESSAGE".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "flatimg.h"

namespace {

PortFile openSequential(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC, 0666);
  if (fd < 0) return kNoFile;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return fd;
}

int fdOf(PortFile file) {
  return static_cast<int>(file);
}

}  // namespace

// A folder opens for reading here but not on Windows, where the dialog says it cannot
// open it; the command line says the same.
PortFile portOpenSource(const char* path) {
  const PortFile file = openSequential(path, O_RDONLY);
  struct stat status {};
  if (file != kNoFile && ::fstat(fdOf(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    ::close(fdOf(file));
    return kNoFile;
  }
  return file;
}

PortFile portCreateOutput(const char* path) {
  return openSequential(path, O_WRONLY | O_CREAT | O_TRUNC);
}

bool portRead(PortFile file, void* buffer, std::uint32_t size, std::uint32_t* delivered) {
  auto* at = static_cast<char*>(buffer);
  *delivered = 0;
  while (*delivered < size) {
    const ssize_t got = ::read(fdOf(file), at + *delivered, size - *delivered);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    *delivered += static_cast<std::uint32_t>(got);
  }
  return true;
}

bool portWrite(PortFile file, const void* buffer, std::uint32_t size) {
  const auto* at = static_cast<const char*>(buffer);
  std::uint32_t written = 0;
  while (written < size) {
    const ssize_t put = ::write(fdOf(file), at + written, size - written);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    written += static_cast<std::uint32_t>(put);
  }
  return true;
}

std::uint64_t portSizeOf(PortFile file) {
  struct stat status {};
  if (::fstat(fdOf(file), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

void portClose(PortFile file) {
  ::close(fdOf(file));
}

void portShowFailure(const char* path, const char* message) {
  std::string line = "flatimg: ";
  line.append(path).append(": ").append(message).push_back('\n');
  const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

void portSetMessageOwner(void* /*window*/) {}
