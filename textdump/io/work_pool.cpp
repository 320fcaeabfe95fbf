#include "io/work_pool.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// About a few tens of microseconds of asking before a thread goes to sleep.
constexpr int kSpins = 4000;

void relax() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// The cores this process may run on: on Linux a process limited to some of them (taskset,
// a container's cpuset) would otherwise start a thread for every core of the machine.
size_t usableCores() {
#if defined(__linux__)
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<size_t>(CPU_COUNT(&cores));
  }
#endif
  return std::max<size_t>(1, std::thread::hardware_concurrency());
}

}  // namespace

WorkPool::WorkPool(size_t threads) : threads_(threads != 0 ? threads : usableCores()) {}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

void WorkPool::start() {
  helpers_.reserve(threads_ - 1);
  for (size_t i = 1; i < threads_; ++i) helpers_.emplace_back(&WorkPool::serve, this);
}

template <typename Test>
void WorkPool::await(Test test) {
  for (int i = 0; i < kSpins; ++i) {
    if (test()) return;
    relax();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ++sleepers_;
  changed_.wait(lock, test);
  --sleepers_;
}

void WorkPool::takePieces() {
  for (size_t i; (i = next_.fetch_add(1, std::memory_order_relaxed)) < count_;) {
    try {
      (*work_)(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) failure_ = std::current_exception();
      next_.store(count_, std::memory_order_relaxed);
    }
  }
}

void WorkPool::serve() {
  uint64_t seen = 0;
  for (;;) {
    await([&] { return stopping_.load() || job_.load(std::memory_order_acquire) != seen; });
    if (stopping_.load()) return;
    seen = job_.load(std::memory_order_acquire);
    takePieces();
    if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (sleepers_ > 0) changed_.notify_all();
    }
  }
}

void WorkPool::run(size_t count, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  if (helpers_.empty()) start();
  work_ = &work;
  count_ = count;
  failure_ = nullptr;
  next_.store(0, std::memory_order_relaxed);
  working_.store(helpers_.size(), std::memory_order_relaxed);
  {
    // Under the lock, so that a helper about to sleep either sees the new job or is
    // asleep already and woken here.
    std::lock_guard<std::mutex> lock(mutex_);
    job_.fetch_add(1, std::memory_order_release);
    if (sleepers_ > 0) changed_.notify_all();
  }
  takePieces();
  await([&] { return working_.load(std::memory_order_acquire) == 0; });
  work_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
}
