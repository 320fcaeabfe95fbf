// Fuzzes the chunked reading of a long script against the line-by-line one: each input
// is run both ways, on two run states kept over the inputs (run_start.h), the chunked way
// on a pool of three threads started once with chunks of a few bytes
// (the first byte picks their size), and the two runs must leave the same console, exit
// status and output files. The rest of the input is split at "\n@@\n" into a script body,
// a table, an image and a rewind file; fuzzed lines that would open a path are dropped.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "driver/run_state.h"
#include "driver/script_reader.h"
#include "fuzz_folder.h"
#include "fuzz_script.h"
#include "io/sink.h"
#include "memory_inputs.h"
#include "run_start.h"

namespace fs = std::filesystem;

namespace {

// A run state kept over the inputs, with its console and its pool started once.
struct KeptRun {
  explicit KeptRun(size_t threads) : state(Console{out, err, [] { return -1; }}, threads) {
    state.pool.startNoHelpers();
  }
  MemorySink out, err;
  RunState state;
};

// The run's console and status, then every file it made, which it takes away. The state is
// put back to its start after the run, not before the next: what a run takes it gives back
// within the input, where memory kept until the next input looks to the fuzzer like a leak,
// which it checks by running the input again.
std::string runLeaves(const fs::path& folder, KeptRun& run, const Tuning& how) {
  RunState& state = run.state;
  state.dump.tuning = how;
  run.out.clear();
  run.err.clear();
  runScript(state, "script.txt");
  state.closeFiles();
  std::string left =
      std::to_string(state.io.exitStatus) + " " + std::to_string(state.stopped) + "\n";
  fuzz::putBackToStart(state);
  left += run.out.text() + "\n@@\n" + run.err.text() + "\n@@\n";
  std::map<std::string, std::string> made;
  for (const auto& item : fs::directory_iterator(folder)) {
    made[item.path().filename().string()] = fuzz::takeFile(item.path());
  }
  for (const auto& [name, bytes] : made) left += name + "\n" + bytes + "\n@@\n";
  return left;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path& folder = fuzz::ownFolder("textdump_chunked_fuzz", true);
  if (size == 0) return 0;
  // An odd chunk size: the pointer lines after other lines written into the list on the
  // pool. The high bit: the sort and the pass spread over the pool however short.
  Tuning chunked{.chunkedFrom = 0,
                 .chunkSize = size_t{1} + data[0] % 64,
                 .chunksPerThread = size_t{1} + data[0] / 64 % 2,
                 .poolFillFrom = data[0] % 2 == 0 ? 1 : Tuning{}.poolFillFrom};
  if (data[0] >= 128) {
    chunked.sortSpreadFrom = 2;
    chunked.bucketKeys = 3;
    chunked.passSpreadFrom = 1;
    chunked.segmentEntries = 2;
  }
  std::string_view parts[4];
  fuzz::splitParts({reinterpret_cast<const char*>(data) + 1, size - 1}, parts, 4);
  fuzz::keepInputsInMemory();
  fuzz::memoryInputs[0].bytes = fuzz::scriptOverOwnFiles(
      parts[0], [](std::string_view line) { return !fuzz::namesAPath(line); });
  for (size_t i = 1; i < 4; ++i) fuzz::memoryInputs[i].bytes = parts[i];
  static KeptRun onOneThread(1);
  static KeptRun onThree(3);
  std::string lineByLine = runLeaves(folder, onOneThread, Tuning{.chunkedFrom = SIZE_MAX});
  std::string inChunks = runLeaves(folder, onThree, chunked);
  if (inChunks != lineByLine) {
    std::fprintf(stderr, "the chunked run differs:\n%s\n---- line by line:\n%s\n", inChunks.c_str(),
                 lineByLine.c_str());
    std::abort();
  }
  return 0;
}
