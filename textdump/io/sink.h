// Byte sinks: everything textdump writes goes through one, a file, the console or memory.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// A buffered byte stream with the number forms the listing needs. Data is written as
// bytes, never through a format string: table texts may hold '%'.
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
    if (used_ == kCapacity || buffer_ == nullptr) {
      putLarge(std::string_view(&byte, 1));
      return;
    }
    buffer_[used_++] = byte;
  }
  // Upper-case hexadecimal of the 32-bit pattern, at least minDigits digits ("%0*X").
  void hex(uint32_t value, int minDigits = 1) {
    if (minDigits > kMostHexDigits) {
      paddedHex(value, minDigits);
      return;
    }
    commit(storeHex(reserve(kMostHexDigits), value, minDigits));
  }
  // Signed decimal ("%d").
  void dec(int32_t value);

  // Hands the buffered bytes to the destination.
  void flush();
  // Flushes, then hands bytes to the destination unbuffered: for a sink that feeds
  // another, so that the bytes are not copied into a second buffer.
  void pass(std::string_view bytes);
  // False once a hand-over to the destination has failed.
  bool good() const { return good_; }

  // Space for up to most bytes (at most kMostReserve) in the buffer, written in place and
  // ended by commit(end): a short line tests for space once, not at every part.
  static constexpr size_t kMostReserve = 256;
  char* reserve(size_t most) {
    if (buffer_ == nullptr || kCapacity - used_ < most) makeSpace(most);
    return buffer_.get() + used_;
  }
  // Ends a reserve(): the bytes up to end are written.
  void commit(const char* end) { used_ = static_cast<size_t>(end - buffer_.get()); }

  // Stores the upper-case hexadecimal digits of value, at least minDigits of them (at
  // most 8), at out and returns their end; out has space for 8 bytes, whatever the count.
  static char* storeHex(char* out, uint32_t value, int minDigits);
  static constexpr int kMostHexDigits = 8;  // of a 32-bit value

 protected:
  // Takes the bytes; returns false when the destination refused some of them.
  virtual bool emit(std::string_view bytes) = 0;
  // Clears the failure record, for a new destination.
  void resetGood() { good_ = true; }
  // Records a failure, which good() reports.
  void markBad() { good_ = false; }

 private:
  static constexpr size_t kCapacity = 1 << 16;
  // Makes the buffer, and flushes it unless most bytes fit behind what it holds.
  void makeSpace(size_t most);
  // Makes the buffer if there is none; false when memory for it ran out.
  bool makeBuffer();
  // hex() of more than kMostHexDigits digits.
  void paddedHex(uint32_t value, int minDigits);
  // put() of bytes that do not fit behind what the buffer holds; without memory for a
  // buffer they go to the destination unbuffered, so that the out-of-memory line needs none.
  void putLarge(std::string_view bytes);

  // Made at the first byte: a sink that never speaks costs no memory.
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  bool good_ = true;
};

// SWAR: each nibble spread into a byte of its own and turned into its digit without a
// branch, the eight digits stored in one 8-byte write.
inline char* Sink::storeHex(char* out, uint32_t value, int minDigits) {
  int count = static_cast<int>(std::bit_width(value) + 3) / 4;
  if (count < minDigits) count = minDigits;
  if (count < 1) count = 1;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    uint64_t x = value;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & (kOnes * 0x0F);                  // nibble i in byte i
    uint64_t letters = ((x + kOnes * 6) >> 4) & kOnes;  // 1 in each byte of 10 to 15
    uint64_t digits = x + kOnes * '0' + letters * ('A' - '9' - 1);
    // The most significant digit first in memory, the count asked for at the front.
#if defined(__GNUC__)
    uint64_t ordered = __builtin_bswap64(digits);
#else
    uint64_t ordered = 0;
    for (int i = 0; i < 8; ++i) ordered |= ((digits >> (8 * i)) & 0xFF) << (8 * (7 - i));
#endif
    ordered >>= 8 * (kMostHexDigits - count);
    std::memcpy(out, &ordered, sizeof ordered);
  } else {
    for (int i = count - 1; i >= 0; --i, value >>= 4) out[i] = "0123456789ABCDEF"[value & 0xF];
  }
  return out + count;
}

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
// has space for twice the bytes.
char* translateLineEnds(std::string_view bytes, char* out);

// Collects in memory what a ListingFile would store: each LF as CR LF.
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

// Writes to a C stream unchanged (the console keeps the platform's own line ends).
class StreamSink final : public Sink {
 public:
  explicit StreamSink(std::FILE* stream) : stream_(stream) {}
  ~StreamSink() override { flush(); }

 protected:
  bool emit(std::string_view bytes) override;

 private:
  std::FILE* stream_;
};
