// The run's threads: the one place that starts threads, and the one spin helper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// One step of a spin loop: a pause instruction on x86, else a yield.
inline void spinPause() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Threads that live for the whole run and share the calls of one job at a time; the
// caller of run() takes calls too, so a pool of one thread is a plain loop.
class WorkPool {
 public:
  // threads: the caller's included; 0 takes one per core the process may run on. The
  // helper threads start at the first job.
  explicit WorkPool(size_t threads = 0);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  // How many threads share a job, the caller's included.
  size_t threads() const { return threads_; }
  // Starts no helper, as when none can be: the caller makes every call, the calls and
  // threads() staying the same, so the bytes do too. For a caller whose jobs are too short
  // to share (a fuzzer's inputs of a few lines), where waking the helpers costs more.
  void startNoHelpers() { started_ = true; }
  // Calls work(i) once for each i below count and returns when all have returned: the
  // first exception thrown is rethrown here, and the calls not yet claimed are skipped.
  void run(size_t count, const std::function<void(size_t)>& work);
  // Hands work to a helper and returns at once, for a step that mostly waits on the
  // system; the jobs run meanwhile are shared by the other threads. waitAside() returns
  // once it has ended, rethrowing what it threw. With no helper, work runs here and now.
  // One at a time, started and waited for by the caller of run().
  void startAside(std::function<void()> work);
  void waitAside();

  // The most calls of one job; run() splits a longer count into several jobs.
  static constexpr size_t kMostCalls = (size_t{1} << 20) - 1;
  static constexpr size_t kCacheLine = 64;

 private:
  // Starts the helper threads, as many as it can.
  void start();
  // A helper's loop: waits for a job, claims its calls, until the pool is destroyed.
  void serve();
  // Publishes a job of count calls from base on, takes calls of it and waits for its end.
  void runJob(size_t base, size_t count);
  // Makes the work of startAside() if no other helper took it first.
  void takeAside();
  // Claims and makes calls of the current job until none is left to claim.
  void claimCalls();
  // Marks the unclaimed calls of the current job as claimed; returns how many.
  size_t skipUnclaimed();
  // Spins until test() holds, then sleeps on condition, counted in sleepers.
  template <typename Test>
  void spinThenWait(Test test, std::condition_variable& condition, size_t& sleepers);

  size_t threads_;
  std::vector<std::thread> helpers_;
  bool started_ = false;
  std::mutex mutex_;
  std::condition_variable jobReady_;  // helpers sleep here between jobs
  std::condition_variable jobDone_;   // the caller of run() sleeps here until its job or its
                                      // aside work ends
  size_t helpersAsleep_ = 0;
  size_t callerAsleep_ = 0;
  // From here to spacerAfter_ what the helpers spin on, a cache line away from whatever
  // lies beside the pool: the sink beside it in the run state, written at every byte,
  // pulled the line away from a spinning helper, which made the one-thread pass of a
  // 1M-line run 1.4x slower while its listing was written on the aside work. Spacers
  // rather than alignas, which would make every struct holding a pool over-aligned.
  [[maybe_unused]] char spacerBefore_[kCacheLine]{};
  // job:24 | count:20 | next:20. A compare-and-swap claims call `next` of this job only: a
  // thread that wakes after the job ended fails it instead of claiming a call of the next.
  std::atomic<uint64_t> ticket_{0};
  // Read only by a thread that holds an unfinished call, so the job cannot end meanwhile.
  const std::function<void(size_t)>* work_ = nullptr;
  size_t base_ = 0;
  std::atomic<size_t> done_{0};  // calls of the job finished or skipped
  std::atomic<bool> stopping_{false};
  std::exception_ptr failure_;
  std::function<void()> aside_;
  std::atomic<bool> asideWaiting_{false};  // set until a helper takes aside_
  std::atomic<bool> asideEnded_{true};
  std::exception_ptr asideFailure_;
  [[maybe_unused]] char spacerAfter_[kCacheLine]{};
};
