#include "io/listing_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "io/file_open.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#endif

namespace {

constexpr size_t kTranslatePiece = 1 << 16;

#if defined(_WIN32)

// "wb" truncates at open: Windows has no overwriting in place here.
std::FILE* openForOverwrite(const std::string& path) {
  return openFile(path, FileMode::WriteBinary);
}

uint64_t sizeOf(std::FILE* file) {
  __int64 length = _filelengthi64(_fileno(file));
  return length < 0 ? 0 : static_cast<uint64_t>(length);
}

bool truncateAtPosition(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  __int64 position = _ftelli64(file);
  return position >= 0 && _chsize_s(_fileno(file), position) == 0;
}

void truncateOnSignal(std::FILE*) {}
void stopTruncatingOnSignal(std::FILE*) {}

#else

// Overwriting in place instead of truncating at open: truncating first made a 1M-line
// re-run 1.21-1.27x slower (ext4, 46 MB listing).
std::FILE* openForOverwrite(const std::string& path) {
  if (namesFolder(path)) return nullptr;
  // The mode that fopen gives a new file, the process's umask applied.
  int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT, 0666);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "wb");
  if (file == nullptr) ::close(descriptor);
  return file;
}

// 0 for what is not a regular file (a device, a pipe) or cannot be told.
uint64_t sizeOf(std::FILE* file) {
  struct stat info {};
  if (::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<uint64_t>(info.st_size);
}

bool truncateAtPosition(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  off_t position = ::ftello(file);
  return position >= 0 && ::ftruncate(fileno(file), position) == 0;
}

// Every signal that ends a process by default; SIGKILL cannot be caught.
constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGTERM, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS,
                            SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
std::atomic<int> watched{-1};  // the descriptor a signal truncates; -1: none

// Async-signal-safe calls only. SA_RESETHAND has restored the default action, so the
// signal raised again ends the process once this returns (a fault's recurs at its instruction).
void truncateAndEnd(int signal) {
  int descriptor = watched.exchange(-1);
  if (descriptor >= 0) {
    off_t reached = ::lseek(descriptor, 0, SEEK_CUR);
    if (reached >= 0) (void)::ftruncate(descriptor, reached);
  }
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
      handler.sa_handler = truncateAndEnd;
      sigemptyset(&handler.sa_mask);
      handler.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &handler, nullptr);
    }
  });
}

void truncateOnSignal(std::FILE* file) {
  installOnce();
  watched.store(fileno(file));
}

void stopTruncatingOnSignal(std::FILE* file) {
  int expected = fileno(file);
  watched.compare_exchange_strong(expected, -1);
}

#endif

}  // namespace

ListingFile::ListingFile(const std::string& path) : file_(openForOverwrite(path)) {
  if (file_ == nullptr) return;
  oldSize_ = sizeOf(file_);
  if (oldSize_ > 0) truncateOnSignal(file_);
}

ListingFile::~ListingFile() {
  try {
    close();
  } catch (const std::bad_alloc&) {
    // Out of memory while closing: a destructor must not throw.
  }
}

bool ListingFile::truncateOldBytes() {
  if (oldSize_ == 0) return true;
  oldSize_ = 0;
  bool truncated = truncateAtPosition(file_);
  stopTruncatingOnSignal(file_);
  return truncated;
}

void ListingFile::truncate() {
  if (file_ != nullptr && !truncateOldBytes()) markBad();
}

void ListingFile::giveTranslated(std::string& bytes) {
  flush();
  if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    markBad();
  }
  bytes.clear();
}

bool ListingFile::close() {
  if (file_ == nullptr) return good();
  flush();
  bool truncated = truncateOldBytes();
  // The Windows run-time's fclose returns 0 even when its last flush failed (a full
  // disk), so the flush is made and checked on its own first.
  bool flushed = std::fflush(file_) == 0;
  bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return truncated && flushed && closed && good();
}

// Translated a piece at a time into a buffer twice the piece's size.
bool ListingFile::emit(std::string_view bytes) {
  if (file_ == nullptr) return false;
  if (translated_ == nullptr) {
    translated_ = std::make_unique_for_overwrite<char[]>(2 * kTranslatePiece);
  }
  bool ok = true;
  while (!bytes.empty()) {
    size_t n = std::min(bytes.size(), kTranslatePiece);
    char* out = translateLineEnds(bytes.substr(0, n), translated_.get());
    auto size = static_cast<size_t>(out - translated_.get());
    ok = std::fwrite(translated_.get(), 1, size, file_) == size && ok;
    bytes.remove_prefix(n);
  }
  return ok;
}
