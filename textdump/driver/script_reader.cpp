#include "driver/script_reader.h"

#include <algorithm>

#include "driver/chunked_script.h"
#include "driver/commands.h"
#include "driver/script_lines.h"
#include "io/large_memory.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

// A pointer line takes at least this many bytes ("RAW 0 0" and its LF), so the script's
// size bounds the pointers it can give; more than kMostReserved are not reserved at once.
constexpr size_t kShortestPointerLine = 8;
constexpr size_t kMostReserved = size_t{1} << 24;
// Nor is their labels' room: a label takes no more than its line, so the size bounds that
// too, but a long script of other lines would set aside room that no label takes.
constexpr size_t kMostLabelsReserved = size_t{1} << 26;

void writeBankSummary(RunState& state) {
  Sink& console = state.io.console;
  for (size_t bank = 0; bank < state.dump.bankHigh.size(); ++bank) {
    if (state.dump.bankHigh[bank] <= 0) continue;
    reportBankRange(console, static_cast<int32_t>(bank), state.dump.bankLow[bank],
                    state.dump.bankHigh[bank]);
  }
}

}  // namespace

void runScript(RunState& state, const std::string& path, const ScriptReading& reading) {
  state.dump.pendingTexts = 0;
  state.dump.textList.clear();
  auto reader = TextReader::open(path);
  if (reader == nullptr) {
    fatalStop(state, reportNoScript, path);
    return;
  }
  state.io.outText.protectInput(reader->identity());
  size_t size = reader->fileSize();
  bool chunked = size > 0 && size >= reading.parallelFrom;
  {
    // The list's arrays are filled while the script runs, their fresh memory faulted in
    // page by page ahead of the fills; so is the labels' memory of a long script, read in
    // chunks, whose labels are written on many threads at once.
    SmallPagesScope small;
    size_t labelBytes = chunked ? std::min(size, kMostLabelsReserved) : 0;
    state.dump.textList.reserve(std::min(size / kShortestPointerLine, kMostReserved), labelBytes);
  }
  ScriptState script;
  if (chunked) {
    ChunkedScript(state, script, *reader, reading).run();
  } else {
    forEachLine(*reader, kScriptPiece, [&](std::string_view text, bool wholeLine) {
      runLine(state, script, text, wholeLine);
      return !state.stopped;
    });
  }
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
