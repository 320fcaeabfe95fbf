// The harness's one assertion: a failed check reports itself and ends the scenario, so
// that nothing goes on against a program in an unknown state.
#pragma once

#include <cstdio>
#include <string>

inline int& failureCount() {
  static int count = 0;
  return count;
}

inline void reportFailure(const char* file, int line, const char* condition) {
  ++failureCount();
  const std::string report =
      std::string(file) + ":" + std::to_string(line) + ": check failed: " + condition + "\n";
  std::fputs(report.c_str(), stderr);
}

inline int checkFailures() {
  return failureCount();
}

#define CHECK(condition)                             \
  do {                                               \
    if (!(condition)) {                              \
      reportFailure(__FILE__, __LINE__, #condition); \
      return;                                        \
    }                                                \
  } while (0)
