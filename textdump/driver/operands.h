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

// What the operands of one line gave, noted for a check of the script.
struct OperandTrace {
  int taken = 0;              // operands read
  int missing = 0;            // operands asked for and not read
  std::string_view failedAt;  // the text where the first missing one was looked for
  std::string_view rest;      // the text behind the last operand read
  bool wrapped = false;       // a number kept to its low 32 bits lost higher ones
};

class OperandScanner {
 public:
  // A scanner that reads nothing: every operand is missing.
  OperandScanner() = default;
  // trace, when given, is told of every operand asked for.
  explicit OperandScanner(std::string_view rest, OperandTrace* trace = nullptr)
      : rest_(rest), matching_(true), trace_(trace) {
    if (trace_ != nullptr) trace_->rest = rest;
  }

  // Hexadecimal with an optional sign and 0x prefix, kept to its low 32 bits.
  bool hex(int32_t& value) { return number(value, true); }
  // Decimal with an optional sign, kept to its low 32 bits.
  bool dec(int32_t& value) { return number(value, false); }
  // A run of characters other than white space, taken whole.
  bool word(std::string& value);
  // The same, seen where it lies in the scanned text.
  bool word(std::string_view& value);

 private:
  bool number(int32_t& value, bool hexadecimal);
  void skipSpace();
  bool noteMissing();
  void noteTaken();

  std::string_view rest_;
  bool matching_ = false;
  OperandTrace* trace_ = nullptr;
};
