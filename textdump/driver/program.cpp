#include "driver/program.h"

#include <memory>
#include <new>
#include <optional>

#include "driver/find_pointers_verb.h"
#include "driver/map_option.h"
#include "driver/script_reader.h"
#include "driver/standard_options.h"
#include "io/reports.h"

namespace {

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

// mapPath: where --map asked for the coverage map; none: no record is kept.
int dumpText(const std::string& scriptPath, Console& console,
             const std::optional<std::string>& mapPath) {
  std::unique_ptr<RunState> state;
  PassRecord record;
  try {
    state = std::make_unique<RunState>(console);
    resetRunState(*state);
    if (mapPath) state->dump.record = &record;
    runScript(*state, scriptPath);
    bool drawsMap = mapPath && !state->stopped;
    std::string page = drawsMap ? drawRunMap(*state, scriptPath) : std::string();
    state->closeFiles();
    if (drawsMap) writeRunMap(*state, *mapPath, page);
    return state->io.exitStatus;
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

int runTextdump(const std::vector<std::string>& given, Console console) {
  if (answerStandardOption(given, console)) return 0;
  std::vector<std::string> args = given;
  std::optional<std::string> mapPath = takeMapOption(args);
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
  int status = dumpText(args[1], console, mapPath);
  console.out.flush();
  console.err.flush();
  // Reports that never reached the console cannot pass for a run without reports.
  if (!console.out.good() || !console.err.good()) return -1;
  return status;
}
