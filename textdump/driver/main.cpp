#include <cstdio>
#include <string>
#include <vector>

#include "driver/program.h"
#include "io/sink.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  StreamSink out(stdout);
  StreamSink err(stderr);
  return runTextdump(args, Console{out, err, [] { return std::getchar(); }});
}
