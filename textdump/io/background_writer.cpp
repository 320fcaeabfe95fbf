#include "io/background_writer.h"

bool BackgroundWriter::write(std::string_view bytes) {
  if (!thread_.joinable()) {
    if (bytes.size() <= atOnceLeft_) {
      atOnceLeft_ -= bytes.size();
      if (!handler_(bytes)) failed_ = true;
      return !failed_;
    }
    thread_ = std::thread(&BackgroundWriter::run, this);
  }
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waiting_.size() < kMaxWaiting; });
  std::string piece;
  if (!spare_.empty()) {
    piece = std::move(spare_.back());
    spare_.pop_back();
  }
  piece.assign(bytes);
  waiting_.push_back(std::move(piece));
  changed_.notify_all();
  return !failed_;
}

void BackgroundWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !waiting_.empty() || finishing_; });
    if (waiting_.empty()) return;
    std::string piece = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    bool ok = handler_(piece);
    lock.lock();
    if (!ok) failed_ = true;
    spare_.push_back(std::move(piece));
    changed_.notify_all();
  }
}

bool BackgroundWriter::finish() {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finishing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    finishing_ = false;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return !failed_;
}
