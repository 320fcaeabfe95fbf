// Byte sinks: every word textdump says goes through one of these, so that tests can
// hand in memory and the real run can hand in files and the console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/background_writer.h"

// A buffered byte stream with the few number forms the listing needs. Data is
// always written as bytes, never through a format string: table texts may hold '%'.
class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;

  void put(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty view may point nowhere
    if (bytes.size() <= kCapacity - used_ && buffer_ != nullptr) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
      return;
    }
    putLarge(bytes);
  }
  void put(char byte) {
    if (used_ == kCapacity || buffer_ == nullptr) makeRoom();
    buffer_[used_++] = byte;
  }
  // Upper-case hexadecimal of the 32-bit pattern, at least minDigits digits ("%0*X").
  void hex(uint32_t value, int minDigits = 1);
  // Signed decimal ("%d").
  void dec(int32_t value);

  // Hands the buffered bytes to the destination.
  void flush();
  // Hands bytes to the destination at once, behind what is buffered: for a sink that
  // feeds another, so that the bytes are not copied into a second buffer.
  void pass(std::string_view bytes);
  // False once a hand-over to the destination has failed.
  bool good() const { return good_; }

 protected:
  // Takes the bytes; returns false when the destination refused some of them.
  virtual bool emit(std::string_view bytes) = 0;
  // A new destination starts with a clean record.
  void resetGood() { good_ = true; }
  void markBad() { good_ = false; }

 private:
  static constexpr size_t kCapacity = 1 << 16;
  void makeRoom();
  void putLarge(std::string_view bytes);

  // Made at the first byte: a sink that never speaks costs no memory.
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool good_ = true;
};

// Collects everything in memory; used by tests and by the in-process runs.
class MemorySink final : public Sink {
 public:
  // Everything written so far, flushed first.
  const std::string& text() {
    flush();
    return data_;
  }
  // Drops everything written so far, keeping the memory for what comes next.
  void clear() {
    flush();
    data_.clear();
  }

 protected:
  bool emit(std::string_view bytes) override {
    data_.append(bytes);
    return true;
  }

 private:
  std::string data_;
};

// Stores bytes at out with each LF as CR LF and returns the end of what it stored; out
// has room for twice the bytes.
char* translateLineEnds(std::string_view bytes, char* out);

// Collects in memory what a CrlfFileSink would store: each LF as CR LF.
class CrlfMemorySink final : public Sink {
 public:
  // Everything written so far, flushed first; the caller may take it (swap it out).
  std::string& bytes() {
    flush();
    return data_;
  }

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::string data_;
};

// Writes to a C stream as it is (the console keeps the platform's own line ends).
class StreamSink final : public Sink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  ~StreamSink() override { flush(); }

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::FILE* stream_;
};

// A file written in the Windows manner on every platform: each LF is stored as CR LF,
// so a listing is byte-identical whichever system made it. A large output is translated
// and written by a thread of its own while the next part is made; a failed write is
// known by close() at the latest.
class CrlfFileSink final : public Sink {
 public:
  // Creates the file, or writes over the one there, which keeps none of its old bytes
  // once closed or settled; isOpen() tells whether it could be opened.
  explicit CrlfFileSink(const std::string& path);
  ~CrlfFileSink() override;
  bool isOpen() const { return file_ != nullptr; }
  // Flushes and closes; returns false when any write or the close failed.
  bool close();
  // Waits until the file holds everything written so far and nothing else: for a run
  // that goes on to read it.
  void settle();
  // Writes bytes already translated (by translateLineEnds) behind what is buffered, and
  // takes the string itself: it comes back empty, with room for the next piece.
  void giveTranslated(std::string& bytes);

 protected:
  bool emit(std::string_view bytes) override;

 private:
  bool translateAndWrite(std::string_view bytes, bool translated);
  bool cutOldBytes();

  std::FILE* file_ = nullptr;
  uint64_t oldSize_ = 0;  // bytes the file held when opened, until they are cut
  std::unique_ptr<char[]> translated_;
  BackgroundWriter writer_{[this](std::string_view bytes, bool translated) {
    return translateAndWrite(bytes, translated);
  }};
};
