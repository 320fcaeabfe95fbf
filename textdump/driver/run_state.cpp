#include "driver/run_state.h"

RunState::RunState(Console console) : console(console), io(console.out), rom(io) {}

RunState::~RunState() {
  closeFiles();
}

void RunState::closeFiles() {
  for (std::FILE* file : romFiles) std::fclose(file);
  romFiles.clear();
  io.closeOutText();
}

void resetRunState(RunState& state) {
  state.dump.addressFlags.clear();
  state.dump.textList.clear();
  state.dump.bankHigh.fill(0);
  state.nextSerial = 0;
  state.dump.textNumber = 0;
  state.dump.bankLow.fill(0x7FFFFFFF);
}

void stopOnConsole(Console& console, std::string_view message, std::string_view path) {
  console.out.flush();  // what the run said so far comes before the error
  console.err.put(message);
  console.err.put(path);
  console.err.put('\n');
  console.err.flush();
  console.readChar();
}

void fatalStop(RunState& state, std::string_view message, std::string_view path) {
  stopOnConsole(state.console, message, path);
  state.io.fail();
  state.stopped = true;
}
