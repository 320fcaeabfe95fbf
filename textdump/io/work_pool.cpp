#include "io/work_pool.h"

#include <algorithm>

WorkPool::WorkPool(size_t threads)
    : threads_(threads != 0 ? threads : std::max<size_t>(1, std::thread::hardware_concurrency())) {}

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
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || job_ != seen; });
      if (stopping_) return;
      seen = job_;
    }
    takePieces();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) changed_.notify_all();
  }
}

void WorkPool::run(size_t count, const std::function<void(size_t)>& work) {
  if (count == 0) return;
  if (threads_ == 1 || count == 1) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  if (helpers_.empty()) start();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    failure_ = nullptr;
    busy_ = helpers_.size();
    ++job_;
  }
  changed_.notify_all();
  takePieces();
  std::exception_ptr failure;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return busy_ == 0; });
    work_ = nullptr;
    failure = failure_;
  }
  if (failure) std::rethrow_exception(failure);
}
