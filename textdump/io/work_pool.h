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

 private:
  void start();
  void serve();
  void takePieces();
  // Waits until test() holds: first by asking again for a short while, since the jobs of
  // a run follow each other closely and a thread put to sleep costs far more to wake;
  // then asleep, woken through changed_.
  template <typename Test>
  void await(Test test);

  size_t threads_;
  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t sleepers_ = 0;  // threads asleep in await, so that a change wakes them only then
  const std::function<void(size_t)>* work_ = nullptr;
  size_t count_ = 0;
  std::atomic<uint64_t> job_{0};    // counts the jobs handed out: a helper sees each once
  std::atomic<size_t> working_{0};  // helpers not yet done with the current job
  std::atomic<bool> stopping_{false};
  std::atomic<size_t> next_{0};
  std::exception_ptr failure_;
};
