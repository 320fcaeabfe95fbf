#include "driver/script_reader.h"

#include <algorithm>
#include <vector>

#include "driver/command_table.h"
#include "driver/commands.h"
#include "driver/script_chunks.h"
#include "driver/script_lines.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

constexpr size_t kScriptPiece = 511;
// A pointer line takes at least this many bytes ("RAW 0 0" and its LF), so the script's
// size bounds the pointers it can give; more than kMostReserved are not reserved at once.
constexpr size_t kShortestPointerLine = 8;
constexpr size_t kMostReserved = size_t{1} << 24;
// No line that runs a command is shorter than this ("JMP" and its LF).
constexpr size_t kShortestCommandLine = 4;

void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine) {
  std::string_view word = commandWord(text);
  const CommandRow* row = commandRowOf(word);
  if (row == nullptr) return;
  row->handler(state, script, ScriptLine{text, word, row->value, nullptr, wholeLine});
}

// Runs the lines of a prepared chunk in order; false when no line after them runs.
bool runChunk(RunState& state, ScriptState& script, const ScriptChunk& chunk) {
  const PreparedLine* line = chunk.lines.data();
  const PreparedLine* end = line + chunk.lines.size();
  while (line < end) {
    if (line->kind != PreparedLine::kOther) {
      const PreparedLine* runEnd = line + 1;
      while (runEnd < end && runEnd->kind != PreparedLine::kOther) ++runEnd;
      queuePreparedPointers(state, script, chunk, line, static_cast<size_t>(runEnd - line));
      line = runEnd;
      continue;
    }
    runLine(state, script, chunk.textOf(*line), line->wholeLine);
    if (state.stopped) return false;
    ++line;
  }
  if (chunk.failure) std::rethrow_exception(chunk.failure);
  return !chunk.stops;
}

// Reads a window of chunks, finds their lines on the pool, runs them, and so on: the
// threads work while the caller waits, then the caller runs the lines while they wait,
// which keeps every command in its place among the others.
void runChunkedLines(RunState& state, ScriptState& script, TextReader& reader,
                     const ScriptReading& reading) {
  size_t window = std::max<size_t>(1, state.pool.threads() * reading.chunksPerThread);
  std::vector<ScriptChunk> chunks(window);
  ChunkCutter cutter(reader, reading.chunkSize, kScriptPiece);
  for (bool more = true; more;) {
    size_t filled = 0;
    while (more && filled < window) {
      ScriptChunk& chunk = chunks[filled];
      chunk.failure = nullptr;
      chunk.lines.clear();
      try {
        if (!cutter.next(chunk)) break;
        more = !chunk.last;
        // The threads then need no memory of their own.
        chunk.lines.reserve(chunk.bytes.size() / kShortestCommandLine + 1);
        chunk.copies.reserve(chunk.bytes.size());
      } catch (...) {
        chunk.failure = std::current_exception();
        chunk.stops = true;
        more = false;
      }
      ++filled;
    }
    if (filled == 0) return;
    state.pool.run(filled, [&chunks](size_t i) {
      if (!chunks[i].failure) prepareChunk(chunks[i], kScriptPiece);
    });

    for (size_t i = 0; i < filled; ++i) {
      if (!runChunk(state, script, chunks[i])) return;
    }
  }
}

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
  state.dump.textList.reserve(std::min(size / kShortestPointerLine, kMostReserved));
  ScriptState script;
  if (size > 0 && size >= reading.parallelFrom) {
    runChunkedLines(state, script, *reader, reading);
  } else {
    forEachLine(*reader, kScriptPiece, [&](std::string_view text, bool wholeLine) {
      runLine(state, script, text, wholeLine);
      return !state.stopped;
    });
  }
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
