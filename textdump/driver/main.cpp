#include <csignal>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "driver/program.h"
#include "io/sink.h"
#include "io/windows_unicode.h"

namespace {

// A closed pipe or a file-size limit makes a write fail, reported as any failed write,
// instead of ending the process with the listing half written.
void failWritesInsteadOfSignals() {
#if !defined(_WIN32)
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
}

}  // namespace

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  failWritesInsteadOfSignals();
  std::vector<std::string> args;
  try {
#if defined(_WIN32)
    args = programArguments();
#else
    args.assign(argv + 1, argv + argc);
#endif
  } catch (const std::bad_alloc&) {
    // Straight to the unbuffered stream: nothing is allocated on the way.
    std::fputs("ERROR - out of memory\n", stderr);
    return -1;
  }
  StreamSink out(stdout);
  StreamSink err(stderr);
  return runTextdump(args, Console{out, err, [] { return std::getchar(); }}, RunEnd::kProcessExits);
}
