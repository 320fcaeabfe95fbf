#include "io/sink.h"

#include <cstring>

#include "io/file_open.h"

void Sink::hex(uint32_t value, int minDigits) {
  // Filled from the end; every caller asks for at most 8 digits.
  char digits[16];
  char* start = digits + sizeof digits;
  do {
    *--start = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (start > digits && digits + sizeof digits - start < minDigits) *--start = '0';
  put(std::string_view(start, static_cast<size_t>(digits + sizeof digits - start)));
}

void Sink::dec(int32_t value) {
  char digits[11];
  int count = 0;
  // Work on the unsigned magnitude so that INT32_MIN needs no special case.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) put('-');
  while (count > 0) put(digits[--count]);
}

void Sink::flush() {
  if (buffer_.empty()) return;
  if (!emit(buffer_)) good_ = false;
  buffer_.clear();
}

bool StreamSink::emit(std::string_view bytes) {
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
  return std::fflush(stream_) == 0 && ok;
}

CrlfFileSink::CrlfFileSink(const std::string& path)
    : file_(openFile(path, FileMode::WriteBinary)) {}

CrlfFileSink::~CrlfFileSink() {
  close();
}

bool CrlfFileSink::close() {
  if (file_ == nullptr) return good();
  flush();
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok && good();
}

bool CrlfFileSink::emit(std::string_view bytes) {
  if (file_ == nullptr) return false;
  translated_.clear();
  const char* run = bytes.data();
  const char* end = run + bytes.size();
  while (run < end) {
    const void* found = std::memchr(run, '\n', static_cast<size_t>(end - run));
    const char* lineFeed = found != nullptr ? static_cast<const char*>(found) : end;
    translated_.append(run, lineFeed);
    if (lineFeed == end) break;
    translated_.append("\r\n");
    run = lineFeed + 1;
  }
  return std::fwrite(translated_.data(), 1, translated_.size(), file_) == translated_.size();
}
