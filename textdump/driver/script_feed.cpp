/*
 * Passes batches of lines from a reading thread to the caller through a bounded queue. Used
 * batches return through a spare list, so their memory serves again. One mutex guards the queue,
 * the spares and the flags, while lines are read and prepared outside it.
 */
#include "driver/script_feed.h"

#include "driver/script_lines.h"

ScriptFeed::ScriptFeed(TextReader& reader, size_t pieceSize, Prepare prepare)
    : reader_(reader), pieceSize_(pieceSize), prepare_(prepare) {
  thread_ = std::thread(&ScriptFeed::run, this);
}

ScriptFeed::~ScriptFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  // Wakes a reader waiting on a full queue; the join must end before the members it uses go.
  changed_.notify_all();
  thread_.join();
}

void ScriptFeed::run() {
  try {
    read();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    failure_ = std::current_exception();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

void ScriptFeed::read() {
  LineBatch batch;
  // Hands the batch on; false when the reading is to stop.
  auto handOn = [&] {
    std::unique_lock<std::mutex> lock(mutex_);
    // With 4 batches of 4096 lines waiting, 16384 lines, the reader pauses until next() takes one.
    changed_.wait(lock, [this] { return waiting_.size() < kMostWaiting || stopping_; });
    if (stopping_) return false;
    waiting_.push_back(std::move(batch));
    changed_.notify_all();
    if (!spare_.empty()) {
      batch = std::move(spare_.back());
      spare_.pop_back();
    } else {
      batch = LineBatch();
    }
    batch.bytes.clear();
    batch.lines.clear();
    return true;
  };
  bool going = true;
  forEachLine(reader_, pieceSize_, [&](std::string_view text, bool wholeLine) {
    FedLine line;
    line.wholeLine = wholeLine;
    line.at = static_cast<uint32_t>(batch.bytes.size());
    line.size = static_cast<uint32_t>(text.size());
    prepare_(text, line);
    batch.bytes.append(text);
    batch.lines.push_back(line);
    if (batch.lines.size() >= kLinesPerBatch) going = handOn();
    return going;
  });
  // The last batch is seldom full, so it is handed on here.
  if (going && !batch.lines.empty()) handOn();
}

const LineBatch* ScriptFeed::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!current_.lines.empty() || current_.bytes.capacity() > 0) {
    spare_.push_back(std::move(current_));
    current_ = LineBatch();
  }
  changed_.wait(lock, [this] { return !waiting_.empty() || done_; });
  if (waiting_.empty()) {
    // Batches already waiting are given out before the failure is thrown.
    if (failure_) std::rethrow_exception(failure_);
    return nullptr;
  }
  current_ = std::move(waiting_.front());
  waiting_.pop_front();
  changed_.notify_all();
  return &current_;
}
