// 32-bit arithmetic that wraps around, as the pointer arithmetic of the image does,
// without the undefined behaviour of signed overflow in C++.
#pragma once

#include <cstdint>

// The low 32 bits of value.
inline int32_t wrap32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint64_t>(value));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
  return wrap32(int64_t{a} + b);
}
inline int32_t wrapSub(int32_t a, int32_t b) {
  return wrap32(int64_t{a} - b);
}
inline int32_t wrapMul(int32_t a, int32_t b) {
  return wrap32(int64_t{a} * b);
}
// Truncates toward zero; the one quotient too large, INT32_MIN / -1, wraps to INT32_MIN.
// b must not be 0.
inline int32_t wrapDiv(int32_t a, int32_t b) {
  return wrap32(int64_t{a} / b);
}
