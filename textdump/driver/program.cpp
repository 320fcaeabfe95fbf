#include "driver/program.h"

#include <memory>
#include <new>
#include <optional>

#include "driver/check_script.h"
#include "driver/find_pointers_verb.h"
#include "driver/map_option.h"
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
PassRecord* recordLeftToExit = nullptr;  // the same for the map's record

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

// The out-of-memory line, whose writing allocates nothing; -1.
int stopOutOfMemory(Console& console) {
  try {
    stopOnConsole(console, reportOutOfMemory);
  } catch (const std::bad_alloc&) {
    // The status alone tells it.
  }
  return -1;
}

// mapPath: where --map asked for the coverage map; none: no record is kept.
int dumpText(const std::string& scriptPath, Console& console, RunEnd end, bool explain,
             const std::optional<std::string>& mapPath) {
  std::unique_ptr<RunState> state;
  CodeReportTally tally;
  std::unique_ptr<PassRecord> record;
  try {
    state = std::make_unique<RunState>(console);
    resetRunState(*state);
    state->io.explain = explain;
    if (explain) state->io.tally = &tally;
    if (mapPath) {
      record = std::make_unique<PassRecord>();
      state->dump.record = record.get();
    }
    runScript(*state, scriptPath);
    if (explain && !state->stopped) {
      const auto& kinds = tally.kinds;
      reportCodeCounts(console.out, kinds[0].count, kinds[1].count, kinds[2].count);
    }
    bool drawsMap = mapPath && !state->stopped;
    if (drawsMap) {
      std::string page = closeFilesDrawingMap(*state, scriptPath);
      writeRunMap(*state, *mapPath, page);
    } else {
      state->closeFiles();
    }
    int status = state->io.exitStatus;
    if (end == RunEnd::kProcessExits && kExitMayEndThreads) {
      leftToExit = state.release();
      recordLeftToExit = record.release();
    }
    return status;
  } catch (const std::bad_alloc&) {
    closeAfterOutOfMemory(state.get());
  }
  return stopOutOfMemory(console);
}

// --explain and --map FILE, taken off the front of args in either order: every other
// argument form keeps its meaning.
struct LeadingOptions {
  bool explain = false;
  std::optional<std::string> mapPath;
};

LeadingOptions takeLeadingOptions(std::vector<std::string>& args) {
  LeadingOptions options;
  for (bool taken = true; taken;) {
    taken = false;
    if (!options.explain && !args.empty() && args[0] == "--explain") {
      options.explain = taken = true;
      args.erase(args.begin());
    }
    if (!options.mapPath && (options.mapPath = takeMapOption(args))) taken = true;
  }
  return options;
}

// Reports that never reached the console cannot pass for a run without reports.
int flushedStatus(Console& console, int status) {
  console.out.flush();
  console.err.flush();
  return console.out.good() && console.err.good() ? status : -1;
}

int runVerb(std::vector<std::string>& args, Console& console, RunEnd end) {
  LeadingOptions options = takeLeadingOptions(args);
  if (!args.empty() && args[0] == "FIND_POINTERS") {
    return flushedStatus(console, findPointers(args, console));
  }
  if (args.size() < 2) {
    stopOnConsole(console, reportNoProgramArgs);
    return -1;
  }
  if (args[0] == "CHECK") return checkScript(args[1], console);
  if (args[0] != "DUMP_TEXT") return 0;
  return flushedStatus(console, dumpText(args[1], console, end, options.explain, options.mapPath));
}

}  // namespace

int runTextdump(const std::vector<std::string>& given, Console console, RunEnd end) {
  // An answer that never reached the console is no answer.
  if (answerStandardOption(given, console)) return console.out.good() ? 0 : -1;
  try {
    std::vector<std::string> args = given;
    return runVerb(args, console, end);
  } catch (const std::bad_alloc&) {
    return stopOutOfMemory(console);
  }
}
