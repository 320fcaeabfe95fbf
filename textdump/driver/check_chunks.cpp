#include <cstdint>
#include <memory>
#include <vector>

#include "driver/check_run.h"
#include "driver/plain_pointer_line.h"
#include "driver/pointer_run.h"
#include "driver/script_chunks.h"

namespace {

// A piece of a chunk as read on the pool; its text lies in the chunk's bytes or copies.
// Kept small, for the caller's thread reads a million of them: a pointer line that is not
// clean has its reading in the chunk's unclean lines.
struct ReadPiece {
  uint32_t at;
  uint32_t size;     // at most a piece
  uint32_t unclean;  // 1 + its index in unclean, for a pointer line that is not clean
  PieceFate fate;
  bool copied;
  bool wholeLine;
  bool scanned;  // a pointer line, its operands in the chunk's lines
};

struct CheckChunk {
  ScriptChunk chunk;  // its lines: the pointer lines, in the order of the pieces
  std::vector<ReadPiece> pieces;
  std::vector<ScannedPointerLine> unclean;

  std::string_view textOf(const ReadPiece& piece) const {
    return std::string_view(piece.copied ? chunk.copies : chunk.bytes).substr(piece.at, piece.size);
  }
};

bool lies(std::string_view text, const std::string& in) {
  return text.data() >= in.data() && text.data() + text.size() <= in.data() + in.size();
}

// A piece of a chunk as forEachPiece hands it on, noted in read; a pointer line also gets
// its operands read.
void notePiece(CheckChunk& read, std::string_view text, PieceFate fate, bool whole) {
  ScriptChunk& chunk = read.chunk;
  ReadPiece piece{};
  piece.copied = !lies(text, chunk.bytes);
  if (piece.copied) {
    piece.at = static_cast<uint32_t>(chunk.copies.size());
    chunk.copies.append(text);
    text = std::string_view(chunk.copies).substr(piece.at);
  } else {
    piece.at = static_cast<uint32_t>(text.data() - chunk.bytes.data());
  }
  piece.size = static_cast<uint32_t>(text.size());
  piece.fate = fate;
  piece.wholeLine = whole;
  if (fate == PieceFate::kRuns && !isScriptSpace(text[0])) {
    std::string_view word = commandWord(text);
    const CommandRow* row = commandRowOf(word);
    if (row != nullptr && isPointerCommand(*row)) {
      piece.scanned = true;
      ScannedPointerLine pointer{text, row, whole, {}, {}, false};
      pointer.operands =
          scanPointerOperands(ScriptLine{text, word, row->value, whole, &pointer.trace});
      pointer.clean = whole && operandsAreClean(pointer.trace, *row);
      chunk.lines.push_back(preparePointerLine(
          row->handler == rawLogicalCommand, pointer.operands.first, pointer.operands.text,
          pointer.operands.label, piece.copied ? chunk.copies : chunk.bytes));
      chunk.lines.back().copied = piece.copied;  // where its label lies
      if (!pointer.clean) {
        read.unclean.push_back(pointer);
        piece.unclean = static_cast<uint32_t>(read.unclean.size());
      }
    }
  }
  read.pieces.push_back(piece);
}

// A pointer line of the common shape with a label: its general reading gives all its
// operands and nothing behind them, so it is clean.
void notePlainLine(CheckChunk& read, const PlainPointerLine& plain, size_t at) {
  ScriptChunk& chunk = read.chunk;
  ReadPiece piece{};
  piece.at = static_cast<uint32_t>(at);
  piece.size = static_cast<uint32_t>(plain.bytes);
  piece.fate = PieceFate::kRuns;
  piece.wholeLine = true;
  piece.scanned = true;
  chunk.lines.push_back(
      preparePointerLine(plain.logical, plain.first, plain.text, plain.label, chunk.bytes));
  read.pieces.push_back(piece);
}

// The pieces of a chunk, found as the reader of the whole file would find them (a chunk
// ends where a piece ends), with the operands of its pointer lines read; the lines of the
// common shape at a glance, as the script reader reads them.
void readPieces(CheckChunk& read) {
  read.pieces.clear();
  read.unclean.clear();
  ScriptChunk& chunk = read.chunk;
  chunk.lines.clear();
  chunk.copies.clear();
  chunk.copies.reserve(chunk.bytes.size());  // no copy moves: the traces point into them
  TextReader reader(chunk.bytes);
  PlainPointerLine plain;
  std::string_view piece;
  for (;;) {
    size_t at = reader.memoryTaken();
    if (readPlainPointerLine(chunk.bytes, at, kScriptPiece, plain) && !plain.label.empty()) {
      reader.skipMemory(plain.bytes);
      notePlainLine(read, plain, at);
      continue;
    }
    // The rest as forEachPiece reads it.
    if (!reader.readPiece(piece, kScriptPiece)) return;
    std::string_view line = piece.substr(0, piece.find('\0'));
    bool wholeLine = piece.back() == '\n';
    if (reader.atEnd() || piece[0] == '\0') {
      notePiece(read, line, reader.atEnd() ? PieceFate::kNotRun : PieceFate::kEnds, wholeLine);
      return;
    }
    notePiece(read, line, isSkippedLine(line) ? PieceFate::kSkipped : PieceFate::kRuns, wholeLine);
  }
}

// The pointer lines of a window waiting to be queued, in runs of one chunk each; queued
// at once, on the pool when they are many, as the script reader queues them.
class PendingPointers {
 public:
  explicit PendingPointers(CheckRun& run) : run_(run) {}

  void add(const CheckChunk& read, size_t line) {
    const PreparedLine& prepared = read.chunk.lines[line];
    if (runs_.empty() || runs_.back().lines + runs_.back().counts.lines != &prepared) {
      runs_.push_back(PointerLines{&prepared, {}, read.chunk.texts()});
    }
    runs_.back().counts.add(prepared, read.chunk.textOf(prepared));
  }

  // Before any other command runs: the pointer lines before it are in the list.
  void queue() {
    plan();
    if (parts() > 0) run_.state.pool.run(parts(), [this](size_t part) { fill(part); });
    planned_ = false;
  }

  // Hands out the slots of the waiting lines, and adds them at once when they are few;
  // else fill(part) for each of parts() writes them, on any threads, and nothing else uses
  // the list until then.
  void plan() {
    planned_ = false;
    if (runs_.empty()) return;
    size_t count = 0;
    for (const PointerLines& lines : runs_) count += lines.counts.lines;
    if (count < run_.state.dump.tuning.poolFillFrom) {
      for (const PointerLines& lines : runs_) addPointerLines(run_.state, run_.script, lines);
    } else {
      pointers_.plan(run_.state, run_.script, runs_);
      planned_ = true;
    }
    runs_.clear();
  }
  size_t parts() const { return planned_ ? pointers_.parts() : 0; }
  void fill(size_t part) { pointers_.fill(part); }

 private:
  CheckRun& run_;
  std::vector<PointerLines> runs_;
  PointerRun pointers_;
  bool planned_ = false;
};

// Checks the pieces of a chunk in order, its pointer lines left to pending; false once the
// reading of the script ends in it.
bool checkChunk(CheckRun& run, const CheckChunk& read, PendingPointers& pending) {
  size_t line = 0;
  for (const ReadPiece& piece : read.pieces) {
    if (piece.scanned) {
      static const ScannedPointerLine kClean{{}, nullptr, true, {}, {}, true};
      checkPointerPiece(run, piece.unclean == 0 ? kClean : read.unclean[piece.unclean - 1]);
      pending.add(read, line++);
      continue;
    }
    if (piece.fate != PieceFate::kSkipped) pending.queue();
    if (!checkPiece(run, read.textOf(piece), piece.fate, piece.wholeLine)) return false;
  }
  return true;
}

// Chunks as many as the pool's threads read at a time; filled: those that hold bytes.
struct CheckWindow {
  std::vector<std::unique_ptr<CheckChunk>> chunks;
  size_t filled = 0;
};

// Three windows in turn: while the caller's thread checks one, the pool writes the pointer
// lines it found into the list, reads the pieces of the next and the bytes of the one after.
class WindowRing {
 public:
  WindowRing(CheckRun& run, TextReader& reader)
      : run_(run),
        pool_(run.state.pool),
        cutter_(reader, run.state.dump.tuning.chunkSize, kScriptPiece) {
    size_t chunks = std::max<size_t>(1, pool_.threads() * run.state.dump.tuning.chunksPerThread);
    for (CheckWindow& window : windows_) {
      window.chunks.resize(chunks);
      for (auto& read : window.chunks) read = std::make_unique<CheckChunk>();
    }
  }

  void run() {
    CheckWindow* checking = &windows_[0];
    CheckWindow* reading = &windows_[1];
    CheckWindow* cutting = &windows_[2];
    cut(*checking);
    reading->filled = 0;
    pool_.run(1 + checking->filled,
              [&](size_t i) { i == 0 ? cut(*reading) : readPieces(*checking->chunks[i - 1]); });
    PendingPointers pending(run_);
    while (checking->filled > 0) {
      bool ends = false;
      for (size_t i = 0; i < checking->filled && !ends; ++i) {
        ends = !checkChunk(run_, *checking->chunks[i], pending);
      }
      if (ends || run_.ended) {
        pending.queue();
        return;
      }
      pending.plan();
      cutting->filled = 0;
      size_t filling = pending.parts();
      pool_.run(1 + filling + reading->filled, [&](size_t i) {
        if (i == 0) {
          cut(*cutting);
        } else if (i - 1 < filling) {
          pending.fill(i - 1);
        } else {
          readPieces(*reading->chunks[i - 1 - filling]);
        }
      });
      std::swap(checking, reading);
      std::swap(reading, cutting);
    }
  }

 private:
  // The next chunks of the file into window, until it is full or the file ends.
  void cut(CheckWindow& window) {
    window.filled = 0;
    while (more_ && window.filled < window.chunks.size()) {
      ScriptChunk& chunk = window.chunks[window.filled]->chunk;
      more_ = cutter_.next(chunk);
      if (!more_) break;
      ++window.filled;
      more_ = !chunk.last;
    }
  }

  CheckRun& run_;
  WorkPool& pool_;
  ChunkCutter cutter_;
  bool more_ = true;
  CheckWindow windows_[3];
};

}  // namespace

void checkChunks(CheckRun& run, TextReader& reader) {
  WindowRing(run, reader).run();
}
