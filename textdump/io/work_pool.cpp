#include "io/work_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

// Spins before sleeping: the jobs of a run follow each other within microseconds, and a
// sleeping thread takes far longer to wake. 4000 pauses take 115 us on an AMD EPYC.
constexpr int kSpins = 4000;

constexpr int kCallBits = 20;
constexpr uint64_t kCallMask = (uint64_t{1} << kCallBits) - 1;
constexpr int kJobShift = 2 * kCallBits;

size_t nextCall(uint64_t ticket) {
  return static_cast<size_t>(ticket & kCallMask);
}
size_t callCount(uint64_t ticket) {
  return static_cast<size_t>((ticket >> kCallBits) & kCallMask);
}
bool callsUnclaimed(uint64_t ticket) {
  return nextCall(ticket) < callCount(ticket);
}

// The cores this process may run on: under taskset or a container's cpuset,
// hardware_concurrency() still counts every core of the machine.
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
  jobReady_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

// A thread that cannot be started (a process limit, no memory for its stack) leaves the
// calls to those that could, the caller's thread at least: no call waits for another, and
// the slices, cut by threads(), stay the same, so the bytes do too.
void WorkPool::start() {
  started_ = true;
  helpers_.reserve(threads_ - 1);
  try {
    for (size_t i = 1; i < threads_; ++i) helpers_.emplace_back(&WorkPool::serve, this);
  } catch (const std::system_error&) {
    // The helpers started so far serve; the others are not tried again.
  }
}

template <typename Test>
void WorkPool::spinThenWait(Test test, std::condition_variable& condition, size_t& sleepers) {
  for (int i = 0; i < kSpins; ++i) {
    if (test()) return;
    spinPause();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  ++sleepers;
  condition.wait(lock, test);
  --sleepers;
}

void WorkPool::claimCalls() {
  uint64_t ticket = ticket_.load(std::memory_order_acquire);
  while (callsUnclaimed(ticket)) {
    if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
      continue;
    }
    size_t finished = 1;
    try {
      (*work_)(base_ + nextCall(ticket));
    } catch (...) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
      }
      finished += skipUnclaimed();
    }
    size_t count = callCount(ticket);
    if (done_.fetch_add(finished, std::memory_order_acq_rel) + finished == count) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (callerAsleep_ > 0) jobDone_.notify_one();
    }
    ticket = ticket_.load(std::memory_order_acquire);
  }
}

// The job cannot end meanwhile: the call that skips is not counted done yet.
size_t WorkPool::skipUnclaimed() {
  uint64_t ticket = ticket_.load(std::memory_order_acquire);
  while (callsUnclaimed(ticket)) {
    uint64_t skipped = ticket - nextCall(ticket) + callCount(ticket);
    if (ticket_.compare_exchange_weak(ticket, skipped, std::memory_order_acq_rel,
                                      std::memory_order_acquire)) {
      return callCount(ticket) - nextCall(ticket);
    }
  }
  return 0;
}

void WorkPool::serve() {
  for (;;) {
    spinThenWait(
        [&] {
          return stopping_.load(std::memory_order_acquire) ||
                 asideWaiting_.load(std::memory_order_acquire) ||
                 callsUnclaimed(ticket_.load(std::memory_order_acquire));
        },
        jobReady_, helpersAsleep_);
    if (stopping_.load(std::memory_order_acquire)) return;
    takeAside();
    claimCalls();
  }
}

void WorkPool::takeAside() {
  if (!asideWaiting_.exchange(false, std::memory_order_acq_rel)) return;
  try {
    aside_();
  } catch (...) {
    asideFailure_ = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  asideEnded_.store(true, std::memory_order_release);
  if (callerAsleep_ > 0) jobDone_.notify_one();
}

void WorkPool::startAside(std::function<void()> work) {
  if (!started_ && threads_ > 1) start();
  asideFailure_ = nullptr;
  if (helpers_.empty()) {
    try {
      work();
    } catch (...) {
      asideFailure_ = std::current_exception();
    }
    return;
  }
  aside_ = std::move(work);
  asideEnded_.store(false, std::memory_order_relaxed);
  std::lock_guard<std::mutex> lock(mutex_);
  asideWaiting_.store(true, std::memory_order_release);
  if (helpersAsleep_ > 0) jobReady_.notify_one();
}

void WorkPool::waitAside() {
  spinThenWait([&] { return asideEnded_.load(std::memory_order_acquire); }, jobDone_,
               callerAsleep_);
  aside_ = nullptr;
  if (asideFailure_) std::rethrow_exception(std::exchange(asideFailure_, nullptr));
}

void WorkPool::runJob(size_t base, size_t count) {
  base_ = base;
  done_.store(0, std::memory_order_relaxed);
  uint64_t job = (ticket_.load(std::memory_order_relaxed) >> kJobShift) + 1;
  {
    // Under the lock, so that a helper about to sleep either sees the new job or is
    // asleep already and woken here.
    std::lock_guard<std::mutex> lock(mutex_);
    ticket_.store(job << kJobShift | static_cast<uint64_t>(count) << kCallBits,
                  std::memory_order_release);
    if (helpersAsleep_ > 0) jobReady_.notify_all();
  }
  claimCalls();
  // Only the calls are waited for: a helper that wakes late finds the job gone.
  spinThenWait([&] { return done_.load(std::memory_order_acquire) == count; }, jobDone_,
               callerAsleep_);
}

void WorkPool::run(size_t count, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  if (!started_) start();
  work_ = &work;
  failure_ = nullptr;
  for (size_t base = 0; base < count && !failure_; base += kMostCalls) {
    runJob(base, std::min(kMostCalls, count - base));
  }
  work_ = nullptr;
  if (failure_) std::rethrow_exception(failure_);
}
