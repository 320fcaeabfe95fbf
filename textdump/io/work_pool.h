// Threads that stay for the whole run and take on pieces of one job at a time: a long
// run spreads its reading, sorting and writing over the machine's cores without paying
// for new threads at every step. The calling thread works on the pieces too, so a pool
// of one thread is simply a loop.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkPool {
 public:
  // threads: how many threads work on a job, the caller's included; 0 takes one per
  // core the system reports. Helper threads are started at the first job.
  explicit WorkPool(size_t threads = 0);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  ~WorkPool();

  size_t threads() const { return threads_; }
  // Calls work(i) once for every i below count, spread over the threads, and returns
  // when every call has returned. The first exception a call throws is thrown here once
  // all calls are done; the pieces not yet begun by then are skipped.
  void run(size_t count, const std::function<void(size_t)>& work);

 private:
  void start();
  void serve();
  void takePieces();

  size_t threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t count_ = 0;
  uint64_t job_ = 0;  // counts the jobs handed out, so a helper sees each new one once
  size_t busy_ = 0;   // helpers still working on the current job
  bool stopping_ = false;
  std::atomic<size_t> next_{0};
  std::exception_ptr failure_;
};
