// Hands pieces of a large output to a thread of their own, which passes them on in
// order, so that translating and writing them overlaps with making the next. Small
// outputs are passed on at once: for them a thread would cost more than it saves.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class BackgroundWriter {
 public:
  // handler takes one piece and whether it was handed over ready (see give()); false
  // when it could not pass all of it on.
  using Handler = std::function<bool(std::string_view, bool ready)>;

  explicit BackgroundWriter(Handler handler) : handler_(std::move(handler)) {}
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;
  ~BackgroundWriter() { finish(); }

  // Copies bytes and queues them; false once a piece is known to have failed.
  bool write(std::string_view bytes);
  // Passes piece on, marked ready for the handler, and leaves an empty string in its
  // place. When nothing is waiting or being passed on, the caller passes it on itself:
  // waking the thread can take milliseconds on a busy machine, which a maker on many
  // threads, the others going on meanwhile, need not wait for. Else piece itself is
  // queued and swapped for a string with room from a piece already passed on, so that a
  // maker that hands over its own buffers copies nothing and soon allocates nothing.
  bool give(std::string& piece);
  // Waits until every piece is passed on; false when any failed.
  bool finish();

 private:
  // Written at once up to this many bytes; the thread starts behind them.
  static constexpr size_t kAtOnce = size_t{1} << 20;
  // Bytes waiting at most; the maker waits beyond, which bounds the memory.
  static constexpr size_t kMaxWaitingBytes = size_t{1} << 20;

  struct Piece {
    std::string bytes;
    bool ready;
  };

  bool queue(std::string_view copy, std::string* given);
  void run();

  Handler handler_;
  size_t atOnceLeft_ = kAtOnce;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Piece> waiting_;
  size_t waitingBytes_ = 0;
  std::vector<std::string> spare_;
  bool finishing_ = false;
  bool passing_ = false;  // a piece is being passed on, by the thread or by give()
  bool failed_ = false;
  std::thread thread_;
};
