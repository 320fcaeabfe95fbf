#include "driver/program.h"

#include <memory>
#include <new>

#include "driver/script_reader.h"
#include "driver/standard_options.h"
#include "io/reports.h"

namespace {

// Not on Windows, where a thread that the exit ends may hold a lock that the unloading of
// DLLs waits for.
#if defined(_WIN32)
constexpr bool kExitMayEndThreads = false;
#else
constexpr bool kExitMayEndThreads = true;
#endif

// A run left to the exit, where a leak checker finds it (on purpose): joining the pool's
// threads and unmapping the lists made a 1M-line run 1.15-1.20x slower on 15 cores.
RunState* leftToExit = nullptr;

// What the run has written so far must reach its files: the lists, which hold most of
// the memory a big script takes, go first, so that closing has memory to work in.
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
    if (end == RunEnd::kProcessExits && kExitMayEndThreads) leftToExit = state.release();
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
  // An answer that never reached the console is no answer.
  if (answerStandardOption(args, console)) return console.out.good() ? 0 : -1;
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
