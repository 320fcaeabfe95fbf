/*
 * Drives pools of one to seven threads through jobs and aside work, counting calls and summing
 * indices to show that none is lost or repeated. Results are read after run() or waitAside()
 * returns, and a pool that has passed on an exception is used again.
 */
#include "io/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST(WorkPool, EveryCallOfEveryJobRunsOnce) {
  for (size_t threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    // The last count is handed out as two jobs.
    for (size_t count : {size_t{0}, size_t{1}, size_t{3}, size_t{1000}, WorkPool::kMostCalls + 2}) {
      std::vector<std::atomic<int>> runs(count);
      // With helpers, the second job starts at base 1048575 and has two calls, so i must go on to
      // 1048576 instead of restarting at 0.
      pool.run(count, [&](size_t i) { ++runs[i]; });
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "call " << i;
    }
  }
}

TEST(WorkPool, AThrowingCallIsThrownToTheCallerAndThePoolGoesOn) {
  WorkPool pool(4);
  EXPECT_THROW(pool.run(100,
                        [](size_t i) {
                          if (i == 42) throw std::runtime_error("call 42");
                        }),
               std::runtime_error);
  std::atomic<size_t> sum{0};
  pool.run(10, [&](size_t i) { sum += i; });
  // 0 + 1 + ... + 9 is 45; a call left over from the failed job would change the sum.
  EXPECT_EQ(sum.load(), 45u);
}

TEST(WorkPool, AsideWorkGoesOnWhileJobsRunOnTheOtherThreads) {
  // With two threads the only helper is held by the aside work, so the caller must make the first
  // call itself.
  for (size_t threads : {2, 4}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> jobRan{false};
    std::atomic<bool> onCaller{false};
    // The aside work ends only once a call of the job has run, so the job must go on
    // without its helper; made on the caller's thread, it ends at once and says so.
    pool.startAside([&] {
      // Spinning on the caller's thread would never end, since run() is reached only after
      // startAside() returns.
      if (std::this_thread::get_id() == caller) {
        onCaller = true;
        return;
      }
      while (!jobRan.load()) spinPause();
    });
    std::atomic<size_t> calls{0};
    pool.run(1000, [&](size_t) {
      ++calls;
      jobRan = true;
    });
    pool.waitAside();
    EXPECT_EQ(calls.load(), 1000u);
    EXPECT_FALSE(onCaller.load());
  }
}

TEST(WorkPool, AsideWorkWithoutAHelperIsMadeBeforeStartAsideReturns) {
  WorkPool pool(1);
  std::thread::id madeOn;
  pool.startAside([&] { madeOn = std::this_thread::get_id(); });
  EXPECT_EQ(madeOn, std::this_thread::get_id());
  pool.waitAside();
}

TEST(WorkPool, WhatAsideWorkThrowsIsThrownByWaitAsideAndThePoolGoesOn) {
  for (size_t threads : {1, 3}) {
    SCOPED_TRACE(threads);
    WorkPool pool(threads);
    pool.startAside([] { throw std::runtime_error("aside"); });
    // waitAside() clears the stored exception as it rethrows it, so the next aside work starts
    // without a failure.
    EXPECT_THROW(pool.waitAside(), std::runtime_error);
    std::atomic<int> made{0};
    pool.startAside([&] { ++made; });
    pool.waitAside();
    EXPECT_EQ(made.load(), 1);
    std::atomic<size_t> sum{0};
    pool.run(10, [&](size_t i) { sum += i; });
    EXPECT_EQ(sum.load(), 45u);
  }
}
