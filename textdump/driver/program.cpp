#include "driver/program.h"

#include <memory>

#include "driver/script_reader.h"
#include "io/reports.h"

int runTextdump(const std::vector<std::string>& args, Console console) {
  if (args.size() < 2) {
    stopOnConsole(console, reportNoProgramArgs);
    return -1;
  }
  if (args[0] != "DUMP_TEXT") return 0;
  auto state = std::make_unique<RunState>(console);
  resetRunState(*state);
  runScript(*state, args[1]);
  state->closeFiles();
  console.out.flush();
  console.err.flush();
  return state->io.exitStatus;
}
