#include "driver/program.h"

#include <memory>
#include <new>

#include "driver/find_pointers_verb.h"
#include "driver/script_reader.h"
#include "driver/standard_options.h"
#include "io/process_exit.h"
#include "io/reports.h"

namespace {

// A run left to the system at exit, kept where a leak checker finds it: left on purpose.
RunState* leftToTheSystem = nullptr;

// What the run has written so far must reach its files: the lists, which hold most of
// the memory a big script takes, go first, so that closing has room to work in.
void closeAfterOutOfMemory(RunState* state) {
  if (state == nullptr) return;
  try {
    state->dump.textList = PointerList();
    state->dump.rewindList = PointerList();
    state->closeFiles();
  } catch (const std::bad_alloc&) {
    // Nothing is left to try; the report below still goes out if it can.
  }
}

int dumpText(const std::string& scriptPath, Console& console, RunEnd end) {
  std::unique_ptr<RunState> state;
  try {
    state = std::make_unique<RunState>(console);
    resetRunState(*state);
    runScript(*state, scriptPath);
    state->closeFiles();
    int status = state->io.exitStatus;
    if (end == RunEnd::kProcessExits && exitReclaimsThreads()) {
      leftToTheSystem = state.release();
    }
    return status;
  } catch (const std::bad_alloc&) {
    closeAfterOutOfMemory(state.get());
  }
  try {
    stopOnConsole(console, reportOutOfMemory);
  } catch (const std::bad_alloc&) {
    // The status alone tells it.
  }
  return -1;
}

}  // namespace

int runTextdump(const std::vector<std::string>& args, Console console, RunEnd end) {
  if (answerStandardOption(args, console)) return 0;
  if (!args.empty() && args[0] == "FIND_POINTERS") {
    int status = findPointers(args, console);
    console.out.flush();
    console.err.flush();
    return console.out.good() && console.err.good() ? status : -1;
  }
  if (args.size() < 2) {
    stopOnConsole(console, reportNoProgramArgs);
    return -1;
  }
  if (args[0] != "DUMP_TEXT") return 0;
  int status = dumpText(args[1], console, end);
  console.out.flush();
  console.err.flush();
  // Reports that never reached the console cannot pass for a run without reports.
  if (!console.out.good() || !console.err.good()) return -1;
  return status;
}
