// Threads that stay for the whole run and take on pieces of one job at a time: a long
// run spreads its reading, sorting and writing over the machine's cores without paying
// for new threads at every step. The calling thread works on the pieces too, so a pool
// of one thread is simply a loop.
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

class WorkPool {
 public:
  // threads: how many threads work on a job, the caller's included; 0 takes one per
  // core the process may run on. Helper threads are started at the first job.
  explicit WorkPool(size_t threads = 0);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  size_t threads() const { return threads_; }
  // Calls work(i) once for every i below count, spread over the threads, and returns
  // when every call has returned. The first exception a call throws is thrown here once
  // all calls are done; the pieces not yet begun by then are skipped.
  void run(size_t count, const std::function<void(size_t)>& work);

  // The most pieces one job hands out; run() gives a longer one as several jobs.
  static constexpr size_t kMostPieces = (size_t{1} << 20) - 1;

 private:
  void start();
  void serve();
  void runJob(size_t base, size_t count);
  void takePieces();
  // Skips the pieces of the current job that no thread has taken yet; returns how many.
  size_t skipRest();
  // Waits until test() holds: first by asking again for a short while, since the jobs of
  // a run follow each other closely and a thread put to sleep costs far more to wake;
  // then asleep on the condition, with sleepers counting it.
  template <typename Test>
  void await(Test test, std::condition_variable& condition, size_t& sleepers);

  size_t threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable jobReady_;  // helpers wait here for pieces to take
  std::condition_variable jobDone_;   // the caller of run() waits here for its job's end
  size_t helpersAsleep_ = 0;          // so that a new job wakes them only then
  size_t callerAsleep_ = 0;
  // One word names the job, its pieces and the next piece to take, so that a thread that
  // takes a piece takes it of the job it read (a late one takes none of a job gone by):
  // the job's number, its count of pieces and the next piece, kPieceBits each of the last two.
  std::atomic<uint64_t> ticket_{0};
  // Only read by a thread that holds a piece of the job: the job cannot end meanwhile.
  const std::function<void(size_t)>* work_ = nullptr;
  size_t base_ = 0;
  std::atomic<size_t> done_{0};  // pieces of the job done (or skipped)
  std::atomic<bool> stopping_{false};
  std::exception_ptr failure_;
};
