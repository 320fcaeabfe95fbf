/*
 * Scans operands from the front of a script line, with rest_ as the text still unread. Numbers and
 * words share one pattern: give up if an earlier operand failed, skip white space, measure the
 * match, and only then write the target and move rest_ on. A failure clears matching_ for good,
 * which leaves later targets untouched.
 */
#include "driver/operands.h"

#include <cstdint>

#include "text/hex_digit.h"

namespace {

// The digit's value when it is one in the base, else the base itself.
unsigned digitValue(char c, unsigned base) {
  int value = hexDigitValue(c);
  return value >= 0 && static_cast<unsigned>(value) < base ? static_cast<unsigned>(value) : base;
}

}  // namespace

void OperandScanner::skipSpace() {
  size_t n = 0;
  while (n < rest_.size() && isScriptSpace(rest_[n])) ++n;
  rest_.remove_prefix(n);
}

// Only the first failure sets failedAt; later calls just raise the count, so the trace keeps
// pointing at the operand that broke the line.
bool OperandScanner::noteMissing() {
  matching_ = false;
  if (trace_ != nullptr && trace_->missing++ == 0) trace_->failedAt = rest_;
  return false;
}

void OperandScanner::noteTaken() {
  if (trace_ == nullptr) return;
  ++trace_->taken;
  trace_->rest = rest_;
}

// Each byte is looked at once: the sign, the prefix, then the digits.
bool OperandScanner::number(int32_t& value, bool hexadecimal) {
  if (!matching_) return noteMissing();
  skipSpace();
  const char* at = rest_.data();
  const char* end = at + rest_.size();
  bool negative = false;
  if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
  unsigned base = hexadecimal ? 16 : 10;
  // "0x" is a prefix only when a digit follows; otherwise the 0 is the number.
  if (hexadecimal && end - at > 2 && at[0] == '0' && (at[1] == 'x' || at[1] == 'X') &&
      digitValue(at[2], 16) < 16) {
    at += 2;
  }
  const char* digits = at;
  uint32_t result = 0;
  bool wrapped = false;
  for (unsigned d; at < end && (d = digitValue(*at, base)) < base; ++at) {
    // Since result has 32 bits, the product fits in 64. The digits 1FFFFFFFF set wrapped and leave
    // FFFFFFFF, which is stored as -1.
    uint64_t wide = uint64_t{result} * base + d;
    wrapped = wrapped || (wide >> 32) != 0;
    result = static_cast<uint32_t>(wide);
  }
  // A sign without digits fails here, before rest_ has moved past it, so failedAt still shows the
  // sign.
  if (at == digits) return noteMissing();
  rest_ = std::string_view(at, static_cast<size_t>(end - at));
  value = static_cast<int32_t>(negative ? 0u - result : result);
  if (trace_ != nullptr) trace_->wrapped = trace_->wrapped || wrapped;
  noteTaken();
  return true;
}

bool OperandScanner::word(std::string& value) {
  std::string_view seen;
  if (!word(seen)) return false;
  value.assign(seen);
  return true;
}

bool OperandScanner::word(std::string_view& value) {
  if (!matching_) return noteMissing();
  skipSpace();
  size_t n = 0;
  while (n < rest_.size() && !isScriptSpace(rest_[n])) ++n;
  if (n == 0) return noteMissing();
  value = rest_.substr(0, n);
  rest_.remove_prefix(n);
  noteTaken();
  return true;
}
