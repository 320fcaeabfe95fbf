#include "io/sink.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <new>

#include "io/windows_unicode.h"

// Zeros before the eight digits, the whole at most sixteen wide.
void Sink::paddedHex(uint32_t value, int minDigits) {
  for (int zeros = std::min(minDigits, 16) - kMostHexDigits; zeros > 0; --zeros) put('0');
  commit(storeHex(reserve(kMostHexDigits), value, kMostHexDigits));
}

void Sink::dec(int32_t value) {
  char digits[11];  // "-2147483648"
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  put(std::string_view(digits, static_cast<size_t>(end - digits)));
}

bool Sink::makeBuffer() {
  if (buffer_ != nullptr) return true;
  try {
    buffer_ = std::make_unique_for_overwrite<char[]>(kCapacity);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void Sink::makeSpace(size_t most) {
  if (!makeBuffer()) throw std::bad_alloc();
  if (kCapacity - used_ < most) flush();
}

void Sink::putLarge(std::string_view bytes) {
  if (bytes.size() > kCapacity - used_) flush();
  if (!makeBuffer() || bytes.size() > kCapacity) {
    pass(bytes);
    return;
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void Sink::flush() {
  if (used_ == 0) return;
  if (!emit(std::string_view(buffer_.get(), used_))) good_ = false;
  used_ = 0;
}

void Sink::pass(std::string_view bytes) {
  flush();
  if (!bytes.empty() && !emit(bytes)) good_ = false;
}

bool StreamSink::emit(std::string_view bytes) {
#if defined(_WIN32)
  if (bool written = false; writeToConsole(stream_, bytes, &written)) return written;
#endif
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
  return std::fflush(stream_) == 0 && ok;
}

namespace {

constexpr uint64_t kOnes = 0x0101010101010101u;
constexpr uint64_t kLow7 = kOnes * 0x7F;
constexpr uint64_t kLineFeeds = kOnes * '\n';

// The top bit of each byte of word that is a LF, and no other bit: the top bit of each
// byte of the sum is set exactly where x has a nonzero byte (no carry crosses a byte).
uint64_t lineFeedBits(uint64_t word) {
  uint64_t x = word ^ kLineFeeds;
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

}  // namespace

// SWAR, eight bytes at a time: each run up to a LF is copied as a whole word and CR LF
// stored over its end. A copy may overrun what it keeps by eight bytes, never the output's
// end: sixteen input bytes are left whenever a word is taken.
char* translateLineEnds(std::string_view bytes, char* out) {
  const char* in = bytes.data();
  const char* end = in + bytes.size();
  while (end - in >= 16) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    uint64_t lineFeeds = lineFeedBits(word);
    if (lineFeeds == 0) {
      std::memcpy(out, in, 8);
      out += 8;
      in += 8;
      continue;
    }
    const char* from = in;
    do {
      const char* lineFeed = in + std::countr_zero(lineFeeds) / 8;
      std::memcpy(out, from, 8);
      out += lineFeed - from;
      *out++ = '\r';
      *out++ = '\n';
      from = lineFeed + 1;
      lineFeeds &= lineFeeds - 1;
    } while (lineFeeds != 0);
    std::memcpy(out, from, 8);
    out += in + 8 - from;
    in += 8;
  }
  for (; in < end; ++in) {
    *out = '\r';
    out += *in == '\n';
    *out++ = *in;
  }
  return out;
}

// Translated a slice at a time on the stack, then appended. Reserved for what it stores:
// doubling at each slice sometimes took twice that, which raised the peak memory.
bool CrlfMemorySink::emit(std::string_view bytes) {
  constexpr size_t kSlice = 4096;
  data_.reserve(data_.size() + bytes.size() + bytes.size() / 8);  // a LF in every 8 bytes
  char translated[2 * kSlice];
  while (!bytes.empty()) {
    size_t n = std::min(bytes.size(), kSlice);
    char* end = translateLineEnds(bytes.substr(0, n), translated);
    data_.append(translated, static_cast<size_t>(end - translated));
    bytes.remove_prefix(n);
  }
  return true;
}
