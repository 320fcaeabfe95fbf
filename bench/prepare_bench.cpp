// What preparing a chunk of a long script and filling its pointer lines into the list
// cost per line, on chunks of the shapes the long scripts have: ./build/default/bench/
// bench_prepare prints ns per line for each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "driver/script_chunks.h"
#include "dump/pointer_list.h"

namespace {

constexpr size_t kChunkSize = size_t{32} << 10;
constexpr size_t kPiece = 511;

std::string hex(uint32_t value, bool lowerCase = false) {
  char text[16];
  std::snprintf(text, sizeof text, lowerCase ? "%x" : "%X", value);
  return text;
}

// Pointer lines as the generated long scripts hold them, up to a chunk's size; every
// line of a CR LF chunk ends so.
std::string pointerChunk(bool crLf, bool logical) {
  std::mt19937 random(2024);
  std::string chunk;
  for (uint32_t i = 0;; ++i) {
    std::string line = std::string(logical ? "RAW_LOGICAL " : "RAW ") + hex(0x400000 + i * 4) +
                       " " + hex(random() % 0x400000) + " p" + std::to_string(999000 + i) +
                       (crLf ? "\r\n" : "\n");
    if (chunk.size() + line.size() > kChunkSize) return chunk;
    chunk += line;
  }
}

// The time of one line: seconds per line, which the report shows with its unit.
void reportLines(benchmark::State& state, size_t lines) {
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void prepare(benchmark::State& state, bool crLf, bool logical) {
  ScriptChunk chunk;
  chunk.bytes = pointerChunk(crLf, logical);
  chunk.lines.reserve(chunk.bytes.size() / 4);
  chunk.copies.reserve(chunk.bytes.size());
  while (state.KeepRunning()) {
    prepareChunk(chunk, kPiece);
    benchmark::DoNotOptimize(chunk.lines.data());
  }
  if (chunk.failure || chunk.leading.lines != chunk.lines.size())
    state.SkipWithError("not pointer lines");
  reportLines(state, chunk.lines.size());
}

void fill(benchmark::State& state) {
  ScriptChunk chunk;
  chunk.bytes = pointerChunk(false, false);
  prepareChunk(chunk, kPiece);
  PointerList list;
  PointerEntry shape;
  while (state.KeepRunning()) {
    list.clear();
    PointerList::OpenRun run = list.openRun(shape, 0, chunk.leading.lines);
    LabelArena::Reservation labels = list.reserveLabels(chunk.leading.labelBytes);
    for (size_t i = 0; i < chunk.leading.lines; ++i) {
      const PreparedLine& line = chunk.lines[i];
      list.fillSlot(run, i, {line.text, line.first, chunk.textOf(line)}, labels);
    }
    benchmark::ClobberMemory();
  }
  reportLines(state, chunk.leading.lines);
}

BENCHMARK_CAPTURE(prepare, raw_lf, false, false);
BENCHMARK_CAPTURE(prepare, raw_crlf, true, false);
BENCHMARK_CAPTURE(prepare, raw_logical_lf, false, true);
BENCHMARK(fill);

}  // namespace

BENCHMARK_MAIN();
