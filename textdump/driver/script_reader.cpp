#include "driver/script_reader.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "driver/command_table.h"
#include "driver/commands.h"
#include "driver/leading_pointers.h"
#include "driver/script_chunks.h"
#include "driver/script_lines.h"
#include "io/fault_ahead.h"
#include "io/large_memory.h"
#include "io/read_ahead.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

constexpr size_t kScriptPiece = 511;
// A pointer line takes at least this many bytes ("RAW 0 0" and its LF), so the script's
// size bounds the pointers it can give; more than kMostReserved are not reserved at once.
constexpr size_t kShortestPointerLine = 8;
constexpr size_t kMostReserved = size_t{1} << 24;
// Nor is their labels' room: a label takes no more than its line, so the size bounds that
// too, but a long script of other lines would set aside room that no label takes.
constexpr size_t kMostLabelsReserved = size_t{1} << 26;
// No line that runs a command is shorter than this ("JMP" and its LF).
constexpr size_t kShortestCommandLine = 4;

void runLine(RunState& state, ScriptState& script, std::string_view text, bool wholeLine) {
  std::string_view word = commandWord(text);
  const CommandRow* row = commandRowOf(word);
  if (row == nullptr) return;
  row->handler(state, script, ScriptLine{text, word, row->value, nullptr, wholeLine});
}

// Where the running of a window's lines has come to.
struct WindowPlace {
  size_t chunk = 0;
  size_t line = 0;
};

// A window of chunks: read one after another, prepared on the pool, run in order.
struct Window {
  std::vector<ScriptChunk> chunks;
  size_t filled = 0;
  bool last = false;  // no chunk follows its chunks
  WindowPlace place;
};

// The threads that prepare the chunk then need no memory of their own. Chunks come in
// about one size, a little more or less each time: room with some to spare is not given
// anew (fresh memory, and the old let go) for every chunk a little longer than the last.
void reserveRoomFor(ScriptChunk& chunk) {
  size_t lines = chunk.bytes.size() / kShortestCommandLine + 1;
  if (chunk.lines.capacity() < lines) chunk.lines.reserve(lines + lines / 4);
  size_t copies = chunk.bytes.size();
  if (chunk.copies.capacity() < copies) chunk.copies.reserve(copies + copies / 4);
}

// Room in every chunk of the window for about bytes of the file, given by one thread before
// any other works: threads that ask the system for fresh memory while others meet fresh
// pages, as the first cuts on many threads would, wait on each other for milliseconds.
void reserveWindow(Window& window, size_t bytes) {
  for (ScriptChunk& chunk : window.chunks) {
    chunk.bytes.reserve(bytes + bytes / 4);
    size_t lines = bytes / kShortestCommandLine + 1;
    chunk.lines.reserve(lines + lines / 4);
    chunk.copies.reserve(bytes + bytes / 4);
  }
}

// Writes to every page of memory, which the system then gives its pages.
void faultIn(std::span<char> memory) {
  constexpr size_t kPage = 4096;
  volatile char* at = memory.data();
  for (size_t i = 0; i < memory.size(); i += kPage) at[i] = 0;
}

// Reads the next chunks into the window; a failure stays in the chunk it struck.
void readWindow(Window& window, ChunkCutter& cutter) {
  window.filled = 0;
  window.last = false;
  window.place = {};
  while (!window.last && window.filled < window.chunks.size()) {
    ScriptChunk& chunk = window.chunks[window.filled];
    chunk.failure = nullptr;
    chunk.lines.clear();
    chunk.stops = false;
    try {
      if (!cutter.next(chunk)) {
        window.last = true;
        break;
      }
      window.last = chunk.last;
      reserveRoomFor(chunk);
    } catch (...) {
      chunk.failure = std::current_exception();
      chunk.stops = window.last = true;
    }
    ++window.filled;
  }
}

// The chunk's part of cutting a window apart (ChunkCutter::cutApart); as readWindow,
// only that the window's fields are set by its caller.
void cutInWindow(Window& window, const ChunkCutter& cutter, size_t i) {
  ScriptChunk& chunk = window.chunks[i];
  chunk.failure = nullptr;
  chunk.lines.clear();
  chunk.stops = false;
  try {
    cutter.cutApart(i, chunk);
    reserveRoomFor(chunk);
  } catch (...) {
    chunk.failure = std::current_exception();
    chunk.stops = true;
  }
}

// One piece of readying a window: a chunk of it cut apart (cutter.planApart held), or
// the whole window read in turn.
void cutPiece(Window& window, ChunkCutter& cutter, bool apart, size_t i) {
  if (apart) {
    cutInWindow(window, cutter, i);
  } else {
    readWindow(window, cutter);
  }
}

// The window after cutInWindow: it ends at its first chunk that failed.
void finishCutWindow(Window& window, size_t chunks) {
  window.filled = chunks;
  window.last = false;
  window.place = {};
  for (size_t i = 0; i < chunks; ++i) {
    if (window.chunks[i].failure) {
      window.filled = i + 1;
      window.last = true;
      return;
    }
  }
}

void prepareInWindow(Window& window, size_t chunk) {
  if (!window.chunks[chunk].failure) prepareChunk(window.chunks[chunk], kScriptPiece);
}

// Runs the window's pointer lines from its place on, up to its first other line or the
// end of a chunk that stops the script or failed: they only add to the list and need no
// thread of the pool, so this may run while the pool works on the next windows.
void queueWindowPointers(RunState& state, ScriptState& script, Window& window) {
  WindowPlace& place = window.place;
  for (; place.chunk < window.filled; ++place.chunk, place.line = 0) {
    const ScriptChunk& chunk = window.chunks[place.chunk];
    const PreparedLine* lines = chunk.lines.data();
    size_t end = place.line;
    while (end < chunk.lines.size() && lines[end].kind != PreparedLine::kOther) ++end;
    queuePreparedPointers(state, script, chunk, lines + place.line, end - place.line);
    place.line = end;
    if (end < chunk.lines.size() || chunk.failure || chunk.stops) return;
  }
}

// The same from the window's place on, after a line of another kind: many lines are written
// into the list on the pool, as the lines in front of a window are, and a few queued here.
void queueFromPlace(RunState& state, ScriptState& script, Window& window, LeadingPointers& leading,
                    size_t poolFrom) {
  WindowPlace& place = window.place;
  if (leading.plan(state, script, window.chunks.data() + place.chunk, window.filled - place.chunk,
                   place.line, std::max<size_t>(poolFrom, 1))) {
    state.pool.run(leading.parts(), [&](size_t part) { leading.fill(part); });
    place = {place.chunk + leading.endChunk(), leading.endLine()};
    return;
  }
  queueWindowPointers(state, script, window);
}

// Runs the rest of the window's lines in order; false when no line after them runs.
// A command may use the list's memory in any way: the faulting ahead stops first.
bool finishWindow(RunState& state, ScriptState& script, Window& window, FaultAhead& faults,
                  LeadingPointers& leading, size_t poolFrom) {
  WindowPlace& place = window.place;
  if (place.chunk < window.filled) faults.stop();
  while (place.chunk < window.filled) {
    const ScriptChunk& chunk = window.chunks[place.chunk];
    if (place.line < chunk.lines.size()) {
      const PreparedLine& line = chunk.lines[place.line];
      if (line.kind != PreparedLine::kOther) {
        queueFromPlace(state, script, window, leading, poolFrom);
        continue;
      }
      runLine(state, script, chunk.textOf(line), line.wholeLine);
      ++place.line;
      if (state.stopped) return false;
      continue;
    }
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    if (chunk.stops) return false;
    ++place.chunk;
    place.line = 0;
  }
  return true;
}

// Three windows go round: while the lines of one run, the pool prepares the next and
// cuts the one after it into chunks, from bytes read on the pool in the job before. Only the
// pointer lines in front of the window's first other line run while the pool works, each chunk's
// written into the list by a thread of its own; a command of another kind waits for the pool's job
// to end (it may use the pool itself, and the pointer lines after it may take the values it sets),
// so every command still runs in its place among the others.
void runChunkedLines(RunState& state, ScriptState& script, TextReader& reader, uint64_t start,
                     const ScriptReading& reading) {
  size_t chunks = std::max<size_t>(1, state.pool.threads() * reading.chunksPerThread);
  Window windows[3];
  size_t chunkBytes = std::min(reading.chunkSize, reader.fileSize()) + kScriptPiece;
  for (Window& window : windows) {
    window.chunks.resize(chunks);
    reserveWindow(window, chunkBytes);
  }
  // The bytes that a window's chunks will take, about, are read on the pool a job ahead
  // of their cutting, so that cutting them into chunks only copies memory.
  std::unique_ptr<ReadAhead> ahead;
  ChunkCutter::Source source = [&reader](char* to, size_t count) {
    return reader.readBytes(to, count);
  };
  if (reader.file() != nullptr) {
    ahead = std::make_unique<ReadAhead>(reader.file(), start, chunks, reading.chunkSize);
    source = [&ahead](char* to, size_t count) { return ahead->readBytes(to, count); };
  }
  // A stretch to read on the pool in the next job: its pieces, and which it is.
  struct Stretch {
    size_t pieces = 0;
    size_t id = 0;
  };
  auto planAhead = [&ahead](bool wanted) {
    if (!wanted || ahead == nullptr) return Stretch{};
    size_t id = ahead->plan();
    return Stretch{ahead->pieces(), id};
  };
  auto doneAhead = [&ahead](const Stretch& stretch) {
    if (stretch.pieces > 0) ahead->done(stretch.id);
  };
  ChunkCutter cutter(source, reading.chunkSize, kScriptPiece);
  // After a window was cut apart: the read-ahead moves past its bytes.
  auto finishApart = [&](Window& window) {
    ahead->skip(cutter.finishApart());
    finishCutWindow(window, chunks);
  };
  Window* running = &windows[0];
  Window* preparing = &windows[1];
  Window* next = &windows[2];
  Stretch first = planAhead(true);
  Stretch second = planAhead(true);
  state.pool.run(first.pieces + second.pieces, [&](size_t i) {
    if (i < first.pieces) {
      ahead->read(first.id, i);
    } else {
      ahead->read(second.id, i - first.pieces);
    }
  });
  doneAhead(first);
  doneAhead(second);
  // The first two windows are cut apart on the pool too where their bytes allow it, each
  // from a stretch of its own: one thread that cuts a window takes a millisecond or two.
  if (ahead != nullptr && cutter.planApart(ahead->ready(), chunks)) {
    state.pool.run(chunks, [&](size_t i) { cutInWindow(*running, cutter, i); });
    finishApart(*running);
  } else {
    readWindow(*running, cutter);
  }
  bool more = !running->last;
  preparing->filled = 0;
  Stretch stretch = planAhead(more);
  bool preparingApart = more && ahead != nullptr && cutter.planApart(ahead->ready(), chunks);
  size_t cutting = preparingApart ? chunks : more ? 1 : 0;
  state.pool.run(cutting + stretch.pieces + running->filled, [&](size_t i) {
    if (i < cutting) {
      cutPiece(*preparing, cutter, preparingApart, i);
    } else if (i - cutting < stretch.pieces) {
      ahead->read(stretch.id, i - cutting);
    } else {
      prepareInWindow(*running, i - cutting - stretch.pieces);
    }
  });
  if (preparingApart) finishApart(*preparing);
  doneAhead(stretch);
  LeadingPointers leading;
  constexpr size_t kFaultPiece = size_t{1} << 20;
  constexpr size_t kFaultWindows = 2;
  std::vector<std::span<char>> room;
  // Where it can, the list memory ahead is faulted in on a thread that no window waits for
  // (a large page sometimes takes milliseconds to come); else by the window's job.
  FaultAhead faults;
  bool aside = FaultAhead::works();
  while (running->filled > 0) {
    cutting = preparing->filled > 0 && !preparing->last ? 1 : 0;
    next->filled = 0;
    bool planned = leading.plan(state, script, running->chunks.data(), running->filled);
    size_t queueing = planned ? leading.parts() : 1;
    stretch = planAhead(cutting > 0);
    // The window after the next is cut apart, a chunk a thread, where its bytes allow it;
    // they lie in the stretch done before, which the one planned above leaves alone.
    bool apart = cutting > 0 && ahead != nullptr && cutter.planApart(ahead->ready(), chunks);
    if (apart) cutting = chunks;
    // The list memory that the next windows' pointers will likely fill (as many as this
    // one's each) is faulted in meanwhile: the threads that fill it then meet no fresh pages.
    // Aside, it goes further, since it may lag behind, but not past the windows to come.
    // Their labels too, with room for the ends of blocks that rooms leave unused.
    size_t pointers = 0;
    size_t labelBytes = 0;
    for (size_t c = 0; c < running->filled; ++c) {
      pointers += running->chunks[c].pointers;
      labelBytes += running->chunks[c].labelBytes;
    }
    size_t windowsAhead = 1;
    if (aside) windowsAhead = preparing->filled == 0 ? 0 : cutting == 0 ? 1 : kFaultWindows;
    std::array<std::span<char>, 2> entryRoom =
        state.dump.textList.roomAhead(0, windowsAhead * pointers);
    std::array<std::span<char>, 3> listRoom{
        entryRoom[0], entryRoom[1],
        state.dump.textList.labelRoomAhead(windowsAhead * (labelBytes + labelBytes / 4))};
    room.clear();
    size_t listBytes = 0;
    size_t longest = 0;
    for (std::span<char> part : listRoom) {
      listBytes += part.size();
      longest = std::max(longest, part.size());
    }
    for (size_t at = 0; at < longest; at += kFaultPiece) {
      for (std::span<char> part : listRoom) {
        if (at < part.size())
          room.push_back(part.subspan(at, std::min(kFaultPiece, part.size() - at)));
      }
    }
    // Pointer lines queued one by one fill that very memory, and may move the list's arrays,
    // while the job runs: nothing is faulted then. A short run faults its little room in the
    // job, without a thread to start.
    if (!planned) {
      room.clear();
      faults.stop();
    } else if (aside && listBytes >= reading.faultAsideFrom) {
      faults.ask(room);
      room.clear();
    }
    size_t work = cutting + stretch.pieces + queueing + preparing->filled;
    // The cutting goes first: one piece of it is the longest of all.
    state.pool.run(work + room.size(), [&](size_t i) {
      if (i >= work) {
        faultIn(room[i - work]);
        return;
      }
      if (i < cutting) {
        cutPiece(*next, cutter, apart, i);
      } else if (i - cutting < stretch.pieces) {
        ahead->read(stretch.id, i - cutting);
      } else if (i - cutting - stretch.pieces < queueing) {
        if (planned) {
          leading.fill(i - cutting - stretch.pieces);
        } else {
          queueWindowPointers(state, script, *running);
        }
      } else {
        prepareInWindow(*preparing, i - cutting - stretch.pieces - queueing);
      }
    });
    if (apart) finishApart(*next);
    doneAhead(stretch);
    if (planned) running->place = {leading.endChunk(), leading.endLine()};
    // Once the file is read, what held its bytes is let go: the commands still to run
    // (a dump above all) have the memory. The thread that faults the list memory gives it
    // back, while the last windows run.
    if (cutting == 0) {
      auto bytes = std::shared_ptr<ReadAhead>(ahead.release());
      auto chunksRead = std::make_shared<std::vector<ScriptChunk>>(std::move(next->chunks));
      next->chunks = {};
      if (preparing->filled == 0) {
        chunksRead->insert(chunksRead->end(), std::make_move_iterator(preparing->chunks.begin()),
                           std::make_move_iterator(preparing->chunks.end()));
        preparing->chunks = {};
      }
      faults.giveBack([bytes = std::move(bytes), chunksRead = std::move(chunksRead)] {});
    }
    if (!finishWindow(state, script, *running, faults, leading, reading.poolFillFrom)) return;
    Window* done = running;
    running = preparing;
    preparing = next;
    next = done;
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
  // A byte-order mark (Notepad writes one) is no part of the first command.
  uint64_t start = reader->skipByteOrderMark() ? 3 : 0;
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
    runChunkedLines(state, script, *reader, start, reading);
  } else {
    forEachLine(*reader, kScriptPiece, [&](std::string_view text, bool wholeLine) {
      runLine(state, script, text, wholeLine);
      return !state.stopped;
    });
  }
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
