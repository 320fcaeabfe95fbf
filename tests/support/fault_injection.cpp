// A library preloaded into a program under test (LD_PRELOAD) that makes one call of one
// function fail, so that a test can meet, one by one, every failure the program must
// survive. Set by the environment:
//   FAULT_CALL     the function: read pread write writev fread fwrite fflush fclose close
//                  fsync fdatasync ftruncate rename renameat renameat2 link
//                  pthread_create malloc calloc realloc aligned_alloc mmap
//   FAULT_AT       which of its calls fails, counted from 1; none when unset or 0
//   FAULT_LASTING  1: that call and every later one fails (memory that stays short)
//   FAULT_ERRNO    the errno of the failure, a number; EIO unless the function is an
//                  allocation (ENOMEM) or pthread_create (EAGAIN, which it returns)
//   FAULT_SIGNAL   a signal number raised at that call in place of the failure
//   FAULT_REPORT   a file that gets "fired NAME FD" when the fault strikes (FD -1 for
//                  calls without one) and, when the program exits, "NAME COUNT" for every
//                  function that was called
// Only calls made once main has begun count, so the start of the C and C++ runtimes never
// fails. A failed fread, fwrite or fflush also sets the stream's error indicator; a failed
// close or fclose still closes, as the system's own do.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// glibc's own names, which the library must use.
extern "C" {
void* __libc_malloc(std::size_t size);                     // NOLINT(bugprone-reserved-identifier)
void* __libc_calloc(std::size_t count, std::size_t size);  // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* block, std::size_t size);       // NOLINT(bugprone-reserved-identifier)
// NOLINTNEXTLINE(bugprone-reserved-identifier)
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

enum Call {
  kRead,
  kPread,
  kWrite,
  kWritev,
  kFread,
  kFwrite,
  kFflush,
  kFclose,
  kClose,
  kFsync,
  kFdatasync,
  kFtruncate,
  kRename,
  kRenameat,
  kRenameat2,
  kLink,
  kPthreadCreate,
  kMalloc,
  kCalloc,
  kRealloc,
  kAlignedAlloc,
  kMmap,
  kCallCount
};

constexpr const char* kNames[kCallCount] = {
    "read",   "pread",    "write",         "writev", "fread",          "fwrite",
    "fflush", "fclose",   "close",         "fsync",  "fdatasync",      "ftruncate",
    "rename", "renameat", "renameat2",     "link",   "pthread_create", "malloc",
    "calloc", "realloc",  "aligned_alloc", "mmap"};

struct Fault {
  int call = -1;
  long at = 0;
  bool lasting = false;
  int error = 0;
  int signal = 0;
  const char* report = nullptr;
};

std::atomic<bool> armed{false};
Fault fault;
std::atomic<long> counts[kCallCount];

// Raw system calls: the library's own writes must neither count nor fail.
void appendToReport(const char* text) {
  if (fault.report == nullptr) return;
  const long fd = syscall(SYS_openat, AT_FDCWD, fault.report, O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (fd < 0) return;
  syscall(SYS_write, fd, text, std::strlen(text));
  syscall(SYS_close, fd);
}

void readFault() {
  const char* call = std::getenv("FAULT_CALL");
  for (int i = 0; call != nullptr && i < kCallCount; ++i) {
    if (std::strcmp(call, kNames[i]) == 0) fault.call = i;
  }
  const char* at = std::getenv("FAULT_AT");
  fault.at = at != nullptr ? std::atol(at) : 0;
  const char* lasting = std::getenv("FAULT_LASTING");
  fault.lasting = lasting != nullptr && std::strcmp(lasting, "1") == 0;
  const char* error = std::getenv("FAULT_ERRNO");
  const bool allocation = fault.call == kMalloc || fault.call == kCalloc ||
                          fault.call == kRealloc || fault.call == kAlignedAlloc ||
                          fault.call == kMmap;
  fault.error = error != nullptr               ? std::atoi(error)
                : allocation                   ? ENOMEM
                : fault.call == kPthreadCreate ? EAGAIN
                                               : EIO;
  const char* signal = std::getenv("FAULT_SIGNAL");
  fault.signal = signal != nullptr ? std::atoi(signal) : 0;
  fault.report = std::getenv("FAULT_REPORT");
}

// Counts the call; true when it is to fail, with errno set.
bool strikes(Call call, int fd) {
  if (!armed.load(std::memory_order_relaxed)) return false;
  const long n = counts[call].fetch_add(1, std::memory_order_relaxed) + 1;
  if (call != fault.call || fault.at == 0 || n < fault.at || (n > fault.at && !fault.lasting)) {
    return false;
  }
  if (n == fault.at) {
    char line[64];
    std::snprintf(line, sizeof line, "fired %s %d\n", kNames[call], fd);
    appendToReport(line);
  }
  if (fault.signal != 0) {
    std::raise(fault.signal);
    return false;
  }
  errno = fault.error;
  return true;
}

void failStream(FILE* stream) {
  if (stream != nullptr) stream->_flags |= _IO_ERR_SEEN;
}

int streamFd(FILE* stream) {
  return stream != nullptr ? fileno(stream) : -1;
}

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using Main = int (*)(int, char**, char**);
Main programMain = nullptr;

int armedMain(int argc, char** argv, char** environment) {
  readFault();
  armed.store(true);
  return programMain(argc, argv, environment);
}

__attribute__((destructor)) void writeCounts() {
  if (!armed.load()) return;
  armed.store(false);
  for (int i = 0; i < kCallCount; ++i) {
    const long n = counts[i].load();
    if (n == 0) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%s %ld\n", kNames[i], n);
    appendToReport(line);
  }
}

}  // namespace

extern "C" {

// NOLINTNEXTLINE(bugprone-reserved-identifier)
int __libc_start_main(Main main, int argc, char** argv, void (*init)(), void (*fini)(),
                      void (*rtldFini)(), void* stackEnd) {
  programMain = main;
  using Start = int (*)(Main, int, char**, void (*)(), void (*)(), void (*)(), void*);
  return next<Start>("__libc_start_main")(armedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

ssize_t read(int fd, void* buffer, std::size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
  return strikes(kRead, fd) ? -1 : real(fd, buffer, size);
}

ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
  return strikes(kPread, fd) ? -1 : real(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* buffer, std::size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, std::size_t)>("write");
  return strikes(kWrite, fd) ? -1 : real(fd, buffer, size);
}

ssize_t writev(int fd, const iovec* pieces, int count) {
  static const auto real = next<ssize_t (*)(int, const iovec*, int)>("writev");
  return strikes(kWritev, fd) ? -1 : real(fd, pieces, count);
}

std::size_t fread(void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  static const auto real = next<std::size_t (*)(void*, std::size_t, std::size_t, FILE*)>("fread");
  if (!strikes(kFread, streamFd(stream))) return real(buffer, size, count, stream);
  failStream(stream);
  return 0;
}

std::size_t fwrite(const void* buffer, std::size_t size, std::size_t count, FILE* stream) {
  static const auto real =
      next<std::size_t (*)(const void*, std::size_t, std::size_t, FILE*)>("fwrite");
  if (!strikes(kFwrite, streamFd(stream))) return real(buffer, size, count, stream);
  failStream(stream);
  return 0;
}

int fflush(FILE* stream) {
  static const auto real = next<int (*)(FILE*)>("fflush");
  if (!strikes(kFflush, streamFd(stream))) return real(stream);
  failStream(stream);
  return EOF;
}

int fclose(FILE* stream) {
  static const auto real = next<int (*)(FILE*)>("fclose");
  const bool fails = strikes(kFclose, streamFd(stream));
  const int error = errno;
  const int result = real(stream);
  errno = error;
  return fails ? EOF : result;
}

int close(int fd) {
  static const auto real = next<int (*)(int)>("close");
  const bool fails = strikes(kClose, fd);
  const int error = errno;
  const int result = real(fd);
  errno = error;
  return fails ? -1 : result;
}

int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  return strikes(kFsync, fd) ? -1 : real(fd);
}

int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  return strikes(kFdatasync, fd) ? -1 : real(fd);
}

int ftruncate(int fd, off_t length) {
  static const auto real = next<int (*)(int, off_t)>("ftruncate");
  return strikes(kFtruncate, fd) ? -1 : real(fd, length);
}

int rename(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  return strikes(kRename, -1) ? -1 : real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
  return strikes(kRenameat, -1) ? -1 : real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return strikes(kRenameat2, -1) ? -1 : real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
  static const auto real = next<int (*)(const char*, const char*)>("link");
  return strikes(kLink, -1) ? -1 : real(from, to);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
  static const auto real =
      next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
  return strikes(kPthreadCreate, -1) ? fault.error : real(thread, attributes, start, argument);
}

// The allocator's own entry points, not dlsym: dlsym itself allocates.
void* malloc(std::size_t size) {
  return strikes(kMalloc, -1) ? nullptr : __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  return strikes(kCalloc, -1) ? nullptr : __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
  return strikes(kRealloc, -1) ? nullptr : __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return strikes(kAlignedAlloc, -1) ? nullptr : __libc_memalign(alignment, size);
}

// Only the program's own calls come here: the allocator and the loader map through glibc's
// internal entry, so a failure here is one of the program's page memory.
void* mmap(void* address, std::size_t length, int protection, int flags, int fd, off_t offset) {
  static const auto real = next<void* (*)(void*, std::size_t, int, int, int, off_t)>("mmap");
  return strikes(kMmap, -1) ? MAP_FAILED : real(address, length, protection, flags, fd, offset);
}

}  // extern "C"
