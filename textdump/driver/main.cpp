#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "io/sink.h"
#include "io/windows_unicode.h"

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(_WIN32)
  std::vector<std::string> args = programArguments();
#else
  std::vector<std::string> args(argv + 1, argv + argc);
#endif
  StreamSink out(stdout);
  StreamSink err(stderr);
  return runTextdump(args, Console{out, err, [] { return std::getchar(); }}, RunEnd::kProcessExits);
}
