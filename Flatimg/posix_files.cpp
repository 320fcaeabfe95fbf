// The port on POSIX systems, for the command line. POSIX has no share modes, so a source
// that another program is writing is read all the same; failures the dialog would show in
// a message box go to standard error as "flatimg: PATH: MESSAGE".
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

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

// The new file that a signal must not leave behind: set while signals are blocked, so that
// the handler never sees half a name, and cleared only once the file has gone or been named.
char pendingPath[PATH_MAX];
volatile std::sig_atomic_t pendingSet = 0;

constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ};

// Runs with the default action restored (SA_RESETHAND), so the raise ends the program once
// the handler returns.
void removePendingFile(int signal) {
  if (pendingSet != 0) ::unlink(pendingPath);
  ::raise(signal);
}

// A signal the program ignores (nohup, or the command line's own choice) stays ignored.
void handleEndingSignals() {
  static bool handled = false;
  if (handled) return;
  handled = true;
  for (const int signal : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removePendingFile;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

void forgetPending(const char* path) {
  if (pendingSet != 0 && std::strcmp(pendingPath, path) == 0) pendingSet = 0;
}

// Stored tracks go over in one read and one write for each run of them: a few large calls
// cost less than a pair for every track, and about what cp takes for the same bytes. (The
// kernel's own file-to-file copy is slower here, since the tracks do not start on a page.)
// Kept for the life of the process, so that its pages are had only once.
unsigned char runBuffer[kTrackCount * kTrackSize];

}  // namespace

// A folder opens for reading here but not on Windows, where the dialog says it cannot
// open it; the command line says the same. O_NONBLOCK keeps the open of a FIFO from waiting
// for a writer.
PortFile portOpenSource(const char* path) {
  const PortFile file = openSequential(path, O_RDONLY | O_NONBLOCK);
  if (file == kNoFile) return kNoFile;
  struct stat status {};
  const int flags = ::fcntl(fdOf(file), F_GETFL);
  if (::fstat(fdOf(file), &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(fdOf(file), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(fdOf(file));
    return kNoFile;
  }
  return file;
}

PortFile portCreateNew(const char* path, bool* nameTaken) {
  handleEndingSignals();
  const sigset_t blocked = endingSignals();
  sigset_t saved;
  ::pthread_sigmask(SIG_BLOCK, &blocked, &saved);
  const PortFile file = openSequential(path, O_WRONLY | O_CREAT | O_EXCL);
  const int error = errno;
  const std::size_t length = std::strlen(path);
  if (file != kNoFile && length < sizeof pendingPath) {
    std::memcpy(pendingPath, path, length + 1);
    pendingSet = 1;
  }
  ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  *nameTaken = file == kNoFile && error == EEXIST;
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

bool portSync(PortFile file) {
  return ::fsync(fdOf(file)) == 0;
}

// A failed close is not retried: the descriptor is gone either way.
bool portClose(PortFile file) {
  return ::close(fdOf(file)) == 0 || errno == EINTR;
}

bool portIsNamed(PortFile file, const char* path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fdOf(file), &open) == 0 && ::lstat(path, &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

namespace {

// Judged by the mode as well as by access(): for root access() allows every write.
bool isWriteProtected(const char* path, const struct stat& status) {
  if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  return ::access(path, W_OK) != 0 && errno == EACCES;
}

PortNaming replaceName(const char* from, const char* to) {
  struct stat status {};
  if (::lstat(to, &status) == 0 && !S_ISLNK(status.st_mode)) {
    // A write-protected image is kept, as when it was opened for writing in place; a FIFO,
    // a device or a folder is no image to replace.
    if (!S_ISREG(status.st_mode) || isWriteProtected(to, status)) return PortNaming::kFailed;
  }
  return ::rename(from, to) == 0 ? PortNaming::kNamed : PortNaming::kFailed;
}

PortNaming nameIfFree(const char* from, const char* to) {
  struct stat status {};
  if (::lstat(to, &status) == 0) return PortNaming::kNameTaken;
  if (renameWithoutReplacing(from, to)) return PortNaming::kNamed;
  return errno == EEXIST ? PortNaming::kNameTaken : PortNaming::kFailed;
}

}  // namespace

PortNaming portRename(const char* from, const char* to, bool replace) {
  const PortNaming naming = replace ? replaceName(from, to) : nameIfFree(from, to);
  if (naming == PortNaming::kNamed) forgetPending(from);
  return naming;
}

void portRemove(const char* path) {
  ::unlink(path);
  forgetPending(path);
}

// In one write and without memory of its own, so that it can tell that memory ran out.
void portShowFailure(const char* path, const char* message) {
  static const char kProgram[] = "flatimg: ";
  static const char kColon[] = ": ";
  static const char kLineEnd[] = "\n";
  iovec pieces[] = {{const_cast<char*>(kProgram), sizeof kProgram - 1},
                    {const_cast<char*>(path), std::strlen(path)},
                    {const_cast<char*>(kColon), sizeof kColon - 1},
                    {const_cast<char*>(message), std::strlen(message)},
                    {const_cast<char*>(kLineEnd), sizeof kLineEnd - 1}};
  const ssize_t ignored = ::writev(STDERR_FILENO, pieces, sizeof pieces / sizeof pieces[0]);
  (void)ignored;
}

void portSetMessageOwner(void* /*window*/) {}
