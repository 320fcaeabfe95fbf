#include "io/background_writer.h"

bool BackgroundWriter::write(std::string_view bytes) {
  if (!thread_.joinable() && bytes.size() <= atOnceLeft_) {
    atOnceLeft_ -= bytes.size();
    if (!handler_(bytes, false)) failed_ = true;
    return !failed_;
  }
  return queue(bytes, nullptr);
}

bool BackgroundWriter::give(std::string& piece) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!waiting_.empty() || passing_) {
    lock.unlock();
    return queue({}, &piece);
  }
  passing_ = true;
  lock.unlock();
  bool ok = handler_(piece, true);
  lock.lock();
  passing_ = false;
  if (!ok) failed_ = true;
  piece.clear();
  // Only a queued piece waits for this one (the thread, or a maker held back by the
  // queue's size): with none, waking the thread would only cost both sides a switch.
  if (!waiting_.empty()) changed_.notify_all();
  return !failed_;
}

// A copied piece goes into a spare string; a given one is swapped for a spare.
bool BackgroundWriter::queue(std::string_view copy, std::string* given) {
  if (!thread_.joinable()) thread_ = std::thread(&BackgroundWriter::run, this);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return waitingBytes_ < kMaxWaitingBytes; });
  std::string piece;
  if (!spare_.empty()) {
    piece = std::move(spare_.back());
    spare_.pop_back();
  }
  if (given == nullptr) {
    piece.assign(copy);
  } else {
    piece.swap(*given);
    given->clear();
  }
  waitingBytes_ += piece.size();
  waiting_.push_back({std::move(piece), given != nullptr});
  changed_.notify_all();
  return !failed_;
}

void BackgroundWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return !passing_ && (!waiting_.empty() || finishing_); });
    if (waiting_.empty()) return;
    Piece piece = std::move(waiting_.front());
    waiting_.pop_front();
    passing_ = true;
    lock.unlock();
    bool ok = handler_(piece.bytes, piece.ready);
    lock.lock();
    passing_ = false;
    if (!ok) failed_ = true;
    waitingBytes_ -= piece.bytes.size();
    spare_.push_back(std::move(piece.bytes));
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
