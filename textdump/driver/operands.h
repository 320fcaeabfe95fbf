// Reads the operands of a script line: every operand skips the white space in front of
// it, then takes what it can; the first operand that does not match ends the reading of
// the line, and every later one is left as it was, so a missing operand keeps the value
// its target had.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The white space of C: blank, tab, LF, vertical tab, form feed, CR.
inline bool isScriptSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

class OperandScanner {
 public:
  // A scanner that reads nothing: every operand is missing.
  OperandScanner() = default;
  explicit OperandScanner(std::string_view rest) : rest_(rest), matching_(true) {}

  // Hexadecimal with an optional sign and 0x prefix, kept to its low 32 bits.
  bool hex(int32_t& value);
  // Decimal with an optional sign, kept to its low 32 bits.
  bool dec(int32_t& value);
  // A run of characters other than white space, taken whole.
  bool word(std::string& value);
  // The same, seen where it lies in the scanned text.
  bool word(std::string_view& value);

 private:
  bool number(int32_t& value, bool hexadecimal);
  void skipSpace();

  std::string_view rest_;
  bool matching_ = false;
};
