#include "io/fault_ahead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
constexpr uintptr_t kPage = 4096;
// stop() waits for one step at most: a step of 64 small pages takes some tens of
// microseconds, where one as long as a large page held the first command of a long script
// up by half a millisecond.
constexpr size_t kStep = size_t{256} << 10;

// Makes the pages of the range present and writable, as a write would, without writing.
// False when the system cannot (a kernel older than the request).
bool populate(std::span<char> range) {
  char* begin = range.data() - reinterpret_cast<uintptr_t>(range.data()) % kPage;
  char* end = range.data() + range.size();
  end += (kPage - reinterpret_cast<uintptr_t>(end) % kPage) % kPage;
  if (madvise(begin, static_cast<size_t>(end - begin), MADV_POPULATE_WRITE) == 0) return true;
  return errno != EINVAL;
}
#endif

}  // namespace

bool FaultAhead::works() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const bool supported = [] {
    static char probe[kPage];
    return populate(std::span<char>(probe, 1));
  }();
  return supported;
#else
  return false;
#endif
}

FaultAhead::~FaultAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    left_.clear();  // what is given back is, all the same
    next_ = 0;
  }
  changed_.notify_all();
  thread_.join();
}

void FaultAhead::ask(std::span<const std::span<char>> ranges) {
  if (!works()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    left_.assign(ranges.begin(), ranges.end());
    next_ = 0;
  }
  if (!thread_.joinable()) {
    thread_ = std::thread(&FaultAhead::serve, this);
  } else {
    changed_.notify_all();
  }
}

void FaultAhead::stop() {
  std::unique_lock<std::mutex> lock(mutex_);
  left_.clear();
  next_ = 0;
  changed_.wait(lock, [this] { return !busy_; });
}

void FaultAhead::giveBack(std::function<void()> release) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (thread_.joinable()) {
      releases_.push_back(std::move(release));
      release = nullptr;
    }
  }
  if (release) {
    release();
  } else {
    changed_.notify_all();
  }
}

void FaultAhead::serve() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return ending_ || next_ < left_.size() || !releases_.empty(); });
    if (next_ >= left_.size()) {
      if (releases_.empty()) return;  // ending
      std::function<void()> release = std::move(releases_.front());
      releases_.erase(releases_.begin());
      lock.unlock();
      release();
      release = nullptr;
      lock.lock();
      continue;
    }
    std::span<char>& range = left_[next_];
    size_t size = std::min(kStep, range.size());
    std::span<char> step = range.first(size);
    range = range.subspan(size);
    if (range.empty()) ++next_;
    busy_ = true;
    lock.unlock();
    populate(step);
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
#endif
}
