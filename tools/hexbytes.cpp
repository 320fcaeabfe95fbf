// hexbytes IN.hex OUT: turns a fixture kept as hexadecimal text into the bytes it stands
// for. The end-to-end cases and the bundled example keep their images this way, and this
// program is the one reader of the format:
//
//   - "#" starts a comment that runs to the end of the line;
//   - words are separated by white space (a CR LF line end is white space too);
//   - a word of two hexadecimal digits is one byte, written at the current address;
//   - "@ADDR" (hexadecimal) goes on at ADDR, filling the gap with zero bytes; ADDR may
//     not lie below the current address, since that would overwrite what came before.
//
// Any other word, or an address that goes back or beyond 64 MiB, is an error: it is
// named with its file and line on standard error, no output file is written, and the
// exit status is 1.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "text/hex_digit.h"

namespace {

constexpr unsigned long kMaxSize = 64ul << 20;

// The value of a run of hexadecimal digits; false when it is empty, holds anything else
// or exceeds limit.
bool hexNumber(const std::string& digits, unsigned long limit, unsigned long& value) {
  if (digits.empty()) return false;
  value = 0;
  for (char c : digits) {
    int digit = hexDigitValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<unsigned long>(digit);
    if (value > limit) return false;
  }
  return true;
}

struct Decoder {
  std::string bytes;
  std::string error;

  // Takes one word; false, with error set, when it is no word of the format.
  bool take(const std::string& word) {
    unsigned long value = 0;
    if (word[0] == '@') {
      if (!hexNumber(word.substr(1), kMaxSize, value)) {
        error = "bad address: " + word;
        return false;
      }
      if (value < bytes.size()) {
        error = "address goes back: " + word;
        return false;
      }
      bytes.resize(value, '\0');
      return true;
    }
    if (word.size() != 2 || !hexNumber(word, 0xFF, value)) {
      error = "bad word: " + word;
      return false;
    }
    if (bytes.size() >= kMaxSize) {
      error = "image beyond 64 MiB";
      return false;
    }
    bytes.push_back(static_cast<char>(value));
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: hexbytes IN.hex OUT\n";
    return 1;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  Decoder decoder;
  int lineNumber = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNumber;
    std::istringstream split(line.substr(0, line.find('#')));
    for (std::string word; split >> word;) {
      if (!decoder.take(word)) {
        std::cerr << argv[1] << ":" << lineNumber << ": " << decoder.error << "\n";
        return 1;
      }
    }
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(decoder.bytes.data(), static_cast<std::streamsize>(decoder.bytes.size()));
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    return 1;
  }
  return 0;
}
