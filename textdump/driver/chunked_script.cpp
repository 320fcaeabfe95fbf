#include "driver/chunked_script.h"

#include <algorithm>
#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "driver/commands.h"
#include "driver/script_lines.h"

namespace {

// The pointer lines of chunk from line from on, up to its next other line.
PointerLines pointerLinesFrom(const ScriptChunk& chunk, size_t from) {
  PointerLines lines{chunk.lines.data() + from, {}, chunk.texts()};
  if (from == 0) {
    lines.counts = chunk.leading;
    return lines;
  }
  for (size_t i = from; i < chunk.lines.size(); ++i) {
    const PreparedLine& line = chunk.lines[i];
    if (line.kind == PreparedLine::kOther) break;
    lines.counts.add(line, chunk.textOf(line));
  }
  return lines;
}

// Whether the next chunk's lines follow line end of chunk: false at an other line and at
// the end of a chunk that stops the script or failed.
bool runsOn(const ScriptChunk& chunk, size_t end) {
  return end == chunk.lines.size() && !chunk.failure && !chunk.stops;
}

}  // namespace

ChunkedScript::ChunkedScript(RunState& state, ScriptState& script, TextReader& reader,
                             const Tuning& tuning)
    : state_(state),
      script_(script),
      tuning_(tuning),
      cutter_(reader, tuning.chunkSize, kScriptPiece),
      fileSize_(reader.fileSize()) {
  // A chunk's memory is taken by the thread that first fills it: reserving all three
  // windows here took 1.1 ms of page faults and mappings on this thread alone.
  size_t chunks = std::max<size_t>(1, state.pool.threads() * tuning.chunksPerThread);
  for (Window& window : windows_) window.chunks.resize(chunks);
}

// Reads the next chunks into the window; a failure stays in the chunk it struck.
void ChunkedScript::read(Window& window) {
  window.filled = 0;
  window.last = false;
  window.place = {};
  while (!window.last && window.filled < window.chunks.size()) {
    ScriptChunk& chunk = window.chunks[window.filled];
    chunk.failure = nullptr;
    chunk.lines.clear();
    chunk.stops = false;
    try {
      if (!cutter_.next(chunk)) {
        window.last = true;
        break;
      }
      window.last = chunk.last;
    } catch (...) {
      chunk.failure = std::current_exception();
      chunk.stops = window.last = true;
    }
    ++window.filled;
  }
}

void ChunkedScript::prepare(Window& window, size_t chunk) {
  if (!window.chunks[chunk].failure) prepareChunk(window.chunks[chunk], kScriptPiece);
}

// Plans the pointer lines from the window's place up to its first other line, or the end
// of a chunk that stops the script or failed; false, with nothing planned, when they are
// fewer than fewest.
bool ChunkedScript::planPointers(Window& window, size_t fewest) {
  runs_.clear();
  planEnd_ = {window.filled, 0};
  size_t total = 0;
  for (size_t c = window.place.chunk; c < window.filled; ++c) {
    const ScriptChunk& chunk = window.chunks[c];
    size_t from = c == window.place.chunk ? window.place.line : 0;
    runs_.push_back(pointerLinesFrom(chunk, from));
    total += runs_.back().counts.lines;
    if (!runsOn(chunk, from + runs_.back().counts.lines)) {
      planEnd_ = {c, from + runs_.back().counts.lines};
      break;
    }
  }
  if (total < fewest) return false;
  pointers_.plan(state_, script_, runs_);
  return true;
}

// The same lines as planPointers, queued on this thread, a chunk's lines in one run.
void ChunkedScript::queuePointers(Window& window) {
  Place& place = window.place;
  for (; place.chunk < window.filled; ++place.chunk, place.line = 0) {
    const ScriptChunk& chunk = window.chunks[place.chunk];
    PointerLines lines = pointerLinesFrom(chunk, place.line);
    addPointerLines(state_, script_, lines);
    place.line += lines.counts.lines;
    if (!runsOn(chunk, place.line)) return;
  }
}

// Once the file is read, frees the chunks that no window fills again, before the dump.
void ChunkedScript::releaseUnread(Window& next, Window& preparing) {
  std::vector<ScriptChunk>().swap(next.chunks);
  if (preparing.filled == 0) std::vector<ScriptChunk>().swap(preparing.chunks);
#if defined(__GLIBC__)
  // The chunks lie in the heaps of the threads that filled them, which keep what is let go:
  // a 1M-line run's peak was 1 MB higher untrimmed, 2.4 MB lower trimmed (51.3 MB).
  malloc_trim(0);
#endif
}

// Runs the rest of the window's lines in order; false when no line after them runs.
bool ChunkedScript::finish(Window& window) {
  Place& place = window.place;
  while (place.chunk < window.filled) {
    const ScriptChunk& chunk = window.chunks[place.chunk];
    if (place.line < chunk.lines.size()) {
      const PreparedLine& line = chunk.lines[place.line];
      if (line.kind == PreparedLine::kOther) {
        runLine(state_, script_, chunk.textOf(line), line.wholeLine);
        ++place.line;
        if (state_.stopped) return false;
      } else if (planPointers(window, std::max<size_t>(tuning_.poolFillFrom, 1))) {
        state_.pool.run(pointers_.parts(), [&](size_t part) { pointers_.fill(part); });
        place = planEnd_;
      } else {
        queuePointers(window);
      }
      continue;
    }
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    if (chunk.stops) return false;
    ++place.chunk;
    place.line = 0;
  }
  return true;
}

// The list reserves for the pointer lines of the first window spread over the whole file:
// a script of comments reserves next to nothing, one of pointer lines about what it needs,
// and a wrong guess costs only the list's growth.
void ChunkedScript::reserveFromFirst(const Window& window) {
  size_t lines = 0;
  size_t bytes = 0;
  for (size_t c = 0; c < window.filled; ++c) {
    const ScriptChunk& chunk = window.chunks[c];
    bytes += chunk.bytes.size();
    for (const PreparedLine& line : chunk.lines) lines += line.kind != PreparedLine::kOther;
  }
  if (bytes == 0 || lines == 0) return;
  double spread = static_cast<double>(std::max(fileSize_, bytes)) / static_cast<double>(bytes);
  state_.dump.textList.reserve(static_cast<size_t>(std::min(
      static_cast<double>(lines) * spread, static_cast<double>(tuning_.mostEntriesReserved))));
}

// Only the pointer lines in front of a window's first other line are filled during the
// pool's job: another command may use the pool, and set values the lines after it use.
void ChunkedScript::run() {
  Window* running = &windows_[0];
  Window* preparing = &windows_[1];
  Window* next = &windows_[2];
  // While the first window is read, the pool's threads take the page faults of the bytes
  // that the next two will be read into, which the reading thread took one after another.
  size_t window = running->chunks.size();
  size_t chunkSize = std::max<size_t>(tuning_.chunkSize, 1);
  size_t later = fileSize_ / chunkSize;  // the file's chunks, about
  size_t touching = later > window ? std::min(2 * window, later - window) : 0;
  state_.pool.run(1 + touching, [&](size_t i) {
    if (i == 0) {
      read(*running);
    } else {
      ScriptChunk& chunk = windows_[1 + (i - 1) / window].chunks[(i - 1) % window];
      chunk.bytes.resize(chunkSize + kScriptPiece);
    }
  });
  preparing->filled = 0;
  size_t reading = running->last ? 0 : 1;
  state_.pool.run(reading + running->filled, [&](size_t i) {
    if (i < reading) {
      read(*preparing);
    } else {
      prepare(*running, i - reading);
    }
  });
  reserveFromFirst(*running);
  while (running->filled > 0) {
    reading = preparing->filled > 0 && !preparing->last ? 1 : 0;
    next->filled = 0;
    planPointers(*running, 0);
    size_t filling = pointers_.parts();
    size_t releasing = reading == 0 && !next->chunks.empty() ? 1 : 0;
    // The reading first: it is the longest call of the job.
    state_.pool.run(reading + filling + preparing->filled + releasing, [&](size_t i) {
      if (i < reading) {
        read(*next);
      } else if (i - reading < filling) {
        pointers_.fill(i - reading);
      } else if (i - reading - filling < preparing->filled) {
        prepare(*preparing, i - reading - filling);
      } else {
        releaseUnread(*next, *preparing);
      }
    });
    running->place = planEnd_;
    if (!finish(*running)) return;
    std::swap(running, preparing);
    std::swap(preparing, next);
  }
}
