#include "driver/operands.h"

#include "text/hex_digit.h"

namespace {

int digitValue(char c, bool hexadecimal) {
  int value = hexDigitValue(c);
  return hexadecimal || value < 10 ? value : -1;
}

}  // namespace

bool isScriptSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void OperandScanner::skipSpace() {
  size_t n = 0;
  while (n < rest_.size() && isScriptSpace(rest_[n])) ++n;
  rest_.remove_prefix(n);
}

bool OperandScanner::number(int32_t& value, bool hexadecimal) {
  if (!matching_) return false;
  skipSpace();
  std::string_view text = rest_;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
  if (hexadecimal && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      digitValue(text[2], true) >= 0) {
    text.remove_prefix(2);
  }
  uint32_t result = 0;
  size_t digits = 0;
  for (int d; digits < text.size() && (d = digitValue(text[digits], hexadecimal)) >= 0; ++digits) {
    result = result * (hexadecimal ? 16u : 10u) + static_cast<uint32_t>(d);
  }
  if (digits == 0) {
    matching_ = false;
    return false;
  }
  rest_ = text.substr(digits);
  value = static_cast<int32_t>(negative ? 0u - result : result);
  return true;
}

bool OperandScanner::hex(int32_t& value) {
  return number(value, true);
}

bool OperandScanner::dec(int32_t& value) {
  return number(value, false);
}

bool OperandScanner::word(std::string& value) {
  if (!matching_) return false;
  skipSpace();
  size_t n = 0;
  while (n < rest_.size() && !isScriptSpace(rest_[n])) ++n;
  if (n == 0) {
    matching_ = false;
    return false;
  }
  value.assign(rest_.substr(0, n));
  rest_.remove_prefix(n);
  return true;
}
