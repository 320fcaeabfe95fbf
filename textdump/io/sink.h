// Byte sinks: every word textdump says goes through one of these, so that tests can
// hand in memory and the real run can hand in files and the console.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// A buffered byte stream with the few number forms the listing needs. Data is
// always written as bytes, never through a format string: table texts may hold '%'.
class Sink {
 public:
  Sink() = default;
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  virtual ~Sink() = default;

  void put(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kFlushAt) flush();
  }
  void put(char byte) {
    buffer_.push_back(byte);
    if (buffer_.size() >= kFlushAt) flush();
  }
  // Upper-case hexadecimal of the 32-bit pattern, at least minDigits digits ("%0*X").
  void hex(uint32_t value, int minDigits = 1);
  // Signed decimal ("%d").
  void dec(int32_t value);

  // Hands the buffered bytes to the destination.
  void flush();
  // False once a hand-over to the destination has failed.
  bool good() const { return good_; }

 protected:
  // Takes the bytes; returns false when the destination refused some of them.
  virtual bool emit(std::string_view bytes) = 0;
  // A new destination starts with a clean record.
  void resetGood() { good_ = true; }

 private:
  static constexpr size_t kFlushAt = 1 << 16;
  std::string buffer_;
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

 protected:
  bool emit(std::string_view bytes) override {
    data_.append(bytes);
    return true;
  }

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
// so a listing is byte-identical whichever system made it.
class CrlfFileSink final : public Sink {
 public:
  // Creates or empties the file; isOpen() tells whether that worked.
  explicit CrlfFileSink(const std::string& path);
  ~CrlfFileSink() override;
  bool isOpen() const { return file_ != nullptr; }
  // Flushes and closes; returns false when any write or the close failed.
  bool close();

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::FILE* file_ = nullptr;
  std::string translated_;
};
