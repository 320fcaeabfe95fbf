// Reads the lines of a long script on a thread of its own, ahead of the commands that
// carry them out: the lines are taken, cut and skipped exactly as forEachLine does, and
// what depends on a line's text alone (its command, the operands of a pointer line) is
// found there too. The commands themselves still run one after another on the caller's
// thread, so the run is the same as when the lines are read there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/text_reader.h"

// One line as the feed hands it on; positions are offsets into its batch's bytes.
struct FedLine {
  uint32_t at = 0;
  uint32_t size = 0;
  uint32_t wordAt = 0;
  uint32_t wordSize = 0;
  int command = -1;       // set by the feed's prepare step; -1: no command
  bool wholeLine = true;  // false for a piece of a line too long for one, not its last
  bool scanned = false;   // a pointer line whose operands follow
  int32_t first = 0;
  int32_t text = 0;
  uint32_t labelAt = 0;
  uint32_t labelSize = 0;
};

struct LineBatch {
  std::string bytes;
  std::vector<FedLine> lines;
};

class ScriptFeed {
 public:
  // Fills in the command, the word and the operands of a line from its text (given as
  // the line's own bytes, at offset 0); runs on the feed's thread.
  using Prepare = void (*)(std::string_view text, FedLine& line);

  ScriptFeed(TextReader& reader, size_t pieceSize, Prepare prepare);
  ScriptFeed(const ScriptFeed&) = delete;
  ScriptFeed& operator=(const ScriptFeed&) = delete;
  // Stops the reading where it is.
  ~ScriptFeed();

  // The next batch of lines; nullptr after the last. The batch before it is given back.
  // What the feed's thread could not do (no memory) is thrown here.
  const LineBatch* next();

 private:
  static constexpr size_t kLinesPerBatch = 4096;
  static constexpr size_t kMostWaiting = 4;

  void run();
  void read();

  TextReader& reader_;
  size_t pieceSize_;
  Prepare prepare_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<LineBatch> waiting_;
  std::vector<LineBatch> spare_;
  LineBatch current_;
  bool done_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};
