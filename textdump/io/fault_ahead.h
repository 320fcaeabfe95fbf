// Fresh memory costs a fault per page on first touch, and on some machines a large page
// now and then takes milliseconds. Memory that fills will soon reach is faulted in here,
// on a thread of its own that no fill waits for: its pages are made present without a byte
// of them changing, so the thread may go over memory that other threads are writing.
// Where the system cannot do that, works() is false and nothing is done.
// The thread also gives back memory that the run no longer needs: on the main thread each
// large block given back costs a call into the system that every thread of the process hears of.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class FaultAhead {
 public:
  FaultAhead() = default;
  FaultAhead(const FaultAhead&) = delete;
  FaultAhead& operator=(const FaultAhead&) = delete;
  ~FaultAhead();

  static bool works();
  // What is left to fault in becomes these ranges, in order. The thread starts at the first.
  void ask(std::span<const std::span<char>> ranges);
  // Drops what is left and returns once the thread touches no memory: the memory may then
  // be given back or used otherwise.
  void stop();
  // Calls release (which lets go of memory) on the thread, after the faulting asked for, once
  // the thread runs; else at once. stop() does not wait for it.
  void giveBack(std::function<void()> release);

 private:
  void serve();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::span<char>> left_;
  std::vector<std::function<void()>> releases_;  // the next step takes from the front
  size_t next_ = 0;
  bool busy_ = false;  // the thread is inside a step of faulting, out of the lock
  bool ending_ = false;
};
