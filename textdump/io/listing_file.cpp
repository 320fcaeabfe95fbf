#include "io/listing_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <new>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "io/windows_unicode.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#endif

namespace {

constexpr size_t kTranslateSlice = 1 << 16;
constexpr int kMostNameTries = 100;  // temporary names taken by others before giving up

std::atomic<unsigned> nameCounter{0};

std::string temporaryName(const std::string& path, int pid) {
  std::string name = path;
  name += ".~";
  name += std::to_string(pid);
  name += '-';
  name += std::to_string(nameCounter.fetch_add(1));
  return name;
}

#if defined(_WIN32)

// Nothing at the path, or a regular file that is not read-only: a device (NUL, CON, a
// serial port) is never a listing.
bool mayReplace(const std::string& path, std::string& target) {
  target = path;
  HANDLE handle = CreateFileW(widePathOf(path).c_str(), 0,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  BY_HANDLE_FILE_INFORMATION info;
  bool regular =
      GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
  CloseHandle(handle);
  return regular;
}

std::FILE* createExclusive(const std::string& name, const std::string&) {
  int descriptor = ::_wopen(widePathOf(name).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                            _S_IREAD | _S_IWRITE);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::_fdopen(descriptor, "wb");
  if (file == nullptr) {
    int error = errno;
    ::_close(descriptor);
    ::_wunlink(widePathOf(name).c_str());
    if (error == ENOMEM) throw std::bad_alloc();
  }
  return file;
}

int processId() {
  return ::_getpid();
}

bool putInPlace(const std::string& from, const std::string& to) {
  return MoveFileExW(widePathOf(from).c_str(), widePathOf(to).c_str(), MOVEFILE_REPLACE_EXISTING) !=
         0;
}

void removeTemporary(const std::string& name) {
  ::_wunlink(widePathOf(name).c_str());
}

void removeOnSignal(const char*) {}
void stopRemovingOnSignal() {}

#else

// Nothing at the path, or a regular file. A link is followed, so that the listing replaces
// the file it names and the link stays.
bool mayReplace(const std::string& path, std::string& target) {
  target = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT && ::lstat(path.c_str(), &info) != 0;
  // A write-protected listing is kept, by its mode for root too.
  if (!S_ISREG(info.st_mode) || (info.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) {
    return false;
  }
  if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return false;
    target = resolved;
    std::free(resolved);
  }
  return true;
}

// The mode that fopen gives a new file (the umask applied), or the old file's mode.
std::FILE* createExclusive(const std::string& name, const std::string& target) {
  int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0) return nullptr;
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) (void)::fchmod(descriptor, old.st_mode & 07777);
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) {
    int error = errno;
    ::close(descriptor);
    ::unlink(name.c_str());
    if (error == ENOMEM) throw std::bad_alloc();
  }
  return file;
}

int processId() {
  return static_cast<int>(::getpid());
}

// Over an older listing by an exchange, the older then removed under the temporary name:
// ext4 writes a file out at once when a rename replaces another with it, which made a 1M-line
// re-run 1.7x slower (46 MB listing); an exchange is as atomic and leaves the writing to the
// system. A plain rename where the system cannot exchange, or nothing is there.
bool putInPlace(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(from.c_str());
    return true;
  }
  if (errno != ENOENT && errno != EINVAL && errno != ENOSYS) return false;
#endif
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void removeTemporary(const std::string& name) {
  ::unlink(name.c_str());
}

// Every signal that ends a process by default; SIGKILL cannot be caught.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGTERM, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS,
                            SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
std::atomic<const char*> watched{nullptr};  // the temporary file a signal removes

// Async-signal-safe calls only. SA_RESETHAND has restored the default action, so the
// signal raised again ends the process once this returns (a fault's recurs at its instruction).
void removeAndEnd(int signal) {
  const char* name = watched.exchange(nullptr);
  if (name != nullptr) ::unlink(name);
  ::raise(signal);
}

// Leaves alone a signal that the process was started to ignore (nohup) or that another
// part of the process handles (a sanitizer, a fuzzer).
void installOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : kSignals) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) continue;
      struct sigaction handler {};
      handler.sa_handler = removeAndEnd;
      sigemptyset(&handler.sa_mask);
      handler.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &handler, nullptr);
    }
  });
}

void removeOnSignal(const char* name) {
  installOnce();
  watched.store(name);
}

void stopRemovingOnSignal() {
  watched.store(nullptr);
}

#endif

std::FILE* createTemporary(const std::string& target, std::string& name) {
  for (int tries = 0; tries < kMostNameTries; ++tries) {
    name = temporaryName(target, processId());
    std::FILE* file = createExclusive(name, target);
    if (file != nullptr || errno != EEXIST) return file;
  }
  return nullptr;
}

}  // namespace

ListingFile::ListingFile(const std::string& path) {
  if (!mayReplace(path, path_)) return;
  replaced_ = identityOfPath(path_);
  file_ = createTemporary(path_, temporary_);
  if (file_ == nullptr) return;
  // Every write goes to the system at once, so that the first failure is the last write.
  std::setvbuf(file_, nullptr, _IONBF, 0);
  removeOnSignal(temporary_.c_str());
}

ListingFile::~ListingFile() {
  try {
    close();
  } catch (const std::bad_alloc&) {
    // Out of memory while closing: a destructor must not throw.
  }
}

bool ListingFile::writable() const {
  return file_ != nullptr && good() && std::ferror(file_) == 0;
}

bool ListingFile::write(const char* bytes, size_t size) {
  awaitWrite();
  if (!writable()) return false;
  if (std::fwrite(bytes, 1, size, file_) == size) return true;
  markBad();
  return false;
}

// The aside work touches only the stream and flightFailed_: the caller reads good() and
// the buffers meanwhile.
bool ListingFile::handOver(const char* bytes, size_t size) {
  if (pool_ == nullptr) return write(bytes, size);
  awaitWrite();
  if (!writable()) return false;
  flight_ = std::string_view(bytes, size);
  pool_->startAside([this] {
    flightFailed_ = std::fwrite(flight_.data(), 1, flight_.size(), file_) != flight_.size();
  });
  inFlight_ = true;
  next_ ^= 1;
  return true;
}

void ListingFile::awaitWrite() {
  if (!inFlight_) return;
  inFlight_ = false;
  pool_->waitAside();  // the work throws nothing
  if (flightFailed_) markBad();
}

void ListingFile::writeAside(WorkPool& pool) {
  pool_ = &pool;
}

void ListingFile::writeInPlace() {
  awaitWrite();
  pool_ = nullptr;
  next_ = 0;
}

void ListingFile::giveTranslated(std::string& bytes) {
  flush();
  if (!write(bytes.data(), bytes.size())) markBad();
  bytes.clear();
}

// The Windows run-time's fclose returns 0 even when its last flush failed (a full disk),
// so the flush is made and checked on its own first.
bool ListingFile::closeStream() {
  stopRemovingOnSignal();
  bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return flushed && closed;
}

bool ListingFile::close() {
  writeInPlace();
  if (file_ == nullptr) return good();
  flush();
  bool written = closeStream() && good();
  if (written && putInPlace(temporary_, path_)) return true;
  removeTemporary(temporary_);
  markBad();
  return false;
}

void ListingFile::discard() {
  writeInPlace();
  if (file_ == nullptr) return;
  closeStream();
  removeTemporary(temporary_);
}

// Translated a slice at a time into a buffer twice the slice's size.
bool ListingFile::emit(std::string_view bytes) {
  while (!bytes.empty()) {
    std::unique_ptr<char[]>& buffer = translated_[next_];
    if (buffer == nullptr) buffer = std::make_unique_for_overwrite<char[]>(2 * kTranslateSlice);
    size_t n = std::min(bytes.size(), kTranslateSlice);
    char* out = translateLineEnds(bytes.substr(0, n), buffer.get());
    if (!handOver(buffer.get(), static_cast<size_t>(out - buffer.get()))) return false;
    bytes.remove_prefix(n);
  }
  return true;
}
