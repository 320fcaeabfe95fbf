// The port on POSIX systems, for the command line. POSIX has no share modes, so a source
// that another program is writing is read all the same; failures the dialog would show in
// a message box go to standard error as "flatimg: PATH: MESSAGE".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

// rename() that fails with EEXIST instead of replacing; where the file system cannot do
// that in one step, a hard link and an unlink do it.
bool renameWithoutReplacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
#endif
  if (::link(from, to) == 0) {
    ::unlink(from);
    return true;
  }
  if (errno == EEXIST) return false;
  struct stat status {};
  if (::lstat(to, &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(from, to) == 0;
}

// Stored tracks go over in one read and one write for each run of them: a few large calls
// cost less than a pair for every track, and about what cp takes for the same bytes. (The
// kernel's own file-to-file copy is slower here, since the tracks do not start on a page.)
// Kept for the life of the process, so that its pages are had only once.
unsigned char runBuffer[kTrackCount * kTrackSize];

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

PortFile portCreateNew(const char* path, bool* nameTaken) {
  const PortFile file = openSequential(path, O_WRONLY | O_CREAT | O_EXCL);
  *nameTaken = file == kNoFile && errno == EEXIST;
  return file;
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

PortCopy portCopyBlocks(PortFile source, PortFile output, int count, unsigned char* /*buffer*/,
                        int* copied) {
  for (*copied = 0; *copied < count;) {
    const int blocks = std::min(count - *copied, kTrackCount);
    const auto wanted = static_cast<std::uint32_t>(blocks * kTrackSize);
    std::uint32_t delivered = 0;
    const bool read = portRead(source, runBuffer, wanted, &delivered);
    const std::uint32_t whole = delivered - delivered % kTrackSize;
    if (whole != 0 && !portWrite(output, runBuffer, whole)) return PortCopy::kWriteFailed;
    *copied += static_cast<int>(whole / kTrackSize);
    if (!read || delivered != wanted) return PortCopy::kReadFailed;
  }
  return PortCopy::kCopied;
}

bool portSeek(PortFile file, std::uint64_t offset) {
  return ::lseek(fdOf(file), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

std::uint64_t portSizeOf(PortFile file) {
  struct stat status {};
  if (::fstat(fdOf(file), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

// A failed close is not retried: the descriptor is gone either way.
bool portClose(PortFile file) {
  return ::close(fdOf(file)) == 0 || errno == EINTR;
}

PortNaming portRename(const char* from, const char* to, bool replace) {
  struct stat status {};
  const bool taken = ::lstat(to, &status) == 0;
  if (replace) {
    // A write-protected image is kept, as when it was opened for writing in place.
    if (taken && S_ISREG(status.st_mode) && ::access(to, W_OK) != 0 && errno == EACCES) {
      return PortNaming::kFailed;
    }
    return ::rename(from, to) == 0 ? PortNaming::kNamed : PortNaming::kFailed;
  }
  if (taken) return PortNaming::kNameTaken;
  if (renameWithoutReplacing(from, to)) return PortNaming::kNamed;
  return errno == EEXIST ? PortNaming::kNameTaken : PortNaming::kFailed;
}

void portRemove(const char* path) {
  ::unlink(path);
}

void portShowFailure(const char* path, const char* message) {
  std::string line = "flatimg: ";
  line.append(path).append(": ").append(message).push_back('\n');
  const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

void portSetMessageOwner(void* /*window*/) {}
