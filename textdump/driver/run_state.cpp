/*
 * Sets up, resets and closes the state of a run, and ends a run that cannot go on. The dump state
 * and its two lists hold the address of the pool inside the same record, so the record must stay
 * where it was built. A fatal stop only sets the status and a flag; callers have to return and let
 * the reader see it.
 */
#include "driver/run_state.h"

#include <new>

RunState::RunState(Console console, size_t threads, const Tuning& tuning)
    : console(console), pool(threads), io(console.out), rom(io) {
  dump.tuning = tuning;
  dump.pool = &pool;
  dump.textList.usePool(&pool, dump.tuning);
  dump.rewindList.usePool(&pool, dump.tuning);
}

RunState::~RunState() {
  try {
    closeFiles();
  } catch (const std::bad_alloc&) {
    // Out of memory while closing: a destructor must not throw.
  }
}

void RunState::closeFiles() {
  for (std::FILE* file : romFiles) std::fclose(file);
  // Emptied so that the destructor, which closes again, does not close an image twice.
  romFiles.clear();
  io.closeOutText();
}

void resetRunState(RunState& state) {
  state.dump.written.clear();
  state.dump.textList.clear();
  state.dump.bankHigh.fill(0);
  state.nextSerial = 0;
  state.dump.textNumber = 0;
  // The largest int32_t, so that any address read is no higher than this start value.
  state.dump.bankLow.fill(0x7FFFFFFF);
}

void stopOnConsole(Console& console, const std::function<void(Sink& err)>& report) {
  console.out.flush();  // what the run said so far comes before the error
  report(console.err);
  console.err.flush();
  console.readChar();
}

void fatalStop(RunState& state, void (*report)(Sink& err, std::string_view path),
               std::string_view path) {
  stopOnConsole(state.console, [&](Sink& err) { report(err, path); });
  state.io.fail();
  state.stopped = true;
}
