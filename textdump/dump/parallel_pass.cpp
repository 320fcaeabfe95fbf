#include "dump/parallel_pass.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dump/pass_step.h"

// What a piece writes depends only on the image, the table, the modes, the marks of
// earlier passes (within a pass each text address comes in one group only), the text
// number at its start and the read position at its start. The text number is known once
// the pieces before are known to write so many entries, and the read position only
// matters through the entries it has passed. So each piece is first run without output
// from a guessed read position (the one a few entries before it leave), which tells how
// many entries it writes and for which read positions that holds; the true positions and
// numbers follow in order, a wrong guess run again on the caller's thread; then every
// piece is rendered from its true start.

namespace {

// A console that keeps what it is told only while keep is set.
class PieceConsole final : public Sink {
 public:
  bool keep = false;
  std::string bytes;

 protected:
  bool emit(std::string_view told) override {
    if (keep) bytes.append(told);
    return true;
  }
};

// A piece of the list's sorted run, read without changing the list.
struct PieceWalk {
  const PointerList& list;
  const AddressFlags& flags;
  size_t next;
  size_t end;
  PassCounters counters;
  std::vector<int32_t>* marks = nullptr;  // where written texts are noted; none: not noted
  PointerEntry current{};
  bool ready = false;
  // What the read position at the start decided: the entries before the first text that
  // was not passed, and that text. Both addresses only count where the flag is set.
  bool missedAny = false;
  bool reachedAny = false;
  int32_t lastMissed = 0;
  int32_t firstReached = 0;
  bool wroteAny = false;

  bool empty() const { return next == end; }
  const PointerEntry& front() {
    if (!ready) {
      list.prefetchAfter(next);
      list.fill(next, current);
      ready = true;
    }
    return current;
  }
  void take() {
    ++next;
    ready = false;
  }
  bool trap(TextEnv&, int32_t) { return false; }
  bool written(int32_t address) const { return flags.test(address, AddressFlags::kWritten); }
  void markWritten(int32_t address) {
    wroteAny = true;
    if (marks != nullptr) marks->push_back(address);
  }
  void missed(int32_t address) {
    if (reachedAny) return;
    missedAny = true;
    lastMissed = address;
  }
  void reached(int32_t address) {
    if (reachedAny) return;
    reachedAny = true;
    firstReached = address;
  }
};

struct LocalCounters {
  int32_t textNumber = 0;
  std::array<int32_t, 256> bankLow{};
  std::array<int32_t, 256> bankHigh{};

  void reset(int32_t number) {
    textNumber = number;
    bankLow.fill(std::numeric_limits<int32_t>::max());
    bankHigh.fill(std::numeric_limits<int32_t>::min());
  }
};

struct Piece {
  size_t begin = 0;
  size_t end = 0;
  PieceConsole console;
  MemorySink text;
  Channels io{console};
  CodeSettings settings;
  CodeSettings first;  // the settings at the pass's start
  LocalCounters counts;
  std::vector<int32_t> marks;
  bool guessedExactly = false;
  // The run without output: how many entries it writes, whether it reads a text, and the
  // read positions its result holds for.
  int32_t writtenEntries = 0;
  bool wroteAny = false;
  bool missedAny = false;
  bool reachedAny = false;
  int32_t lastMissed = 0;
  int32_t firstReached = 0;
  // The true start, then the read position the piece leaves.
  int32_t startNumber = 0;
  RomWindow start;
  RomWindow rom;

  Piece(const RomWindow& image, Channels& startIo, CodeSettings settings)
      : settings(settings), first(settings), start(image, startIo), rom(image, io) {}

  bool holdsFor(int32_t readAddress) const {
    return (!missedAny || lastMissed < readAddress) &&
           (!reachedAny || readAddress <= firstReached);
  }
};

struct Pass {
  DumpState& state;
  TextEnv& env;
  const PassSplit& split;

  PieceWalk walk(size_t begin, size_t end, LocalCounters& counts) const {
    return PieceWalk{state.textList,
                     state.addressFlags,
                     begin,
                     end,
                     PassCounters{counts.textNumber, counts.bankLow, counts.bankHigh,
                                  state.dumpMode, state.fixedString != 0}};
  }

  void runWalk(PieceWalk& w, Piece& piece) const {
    TextEnv pieceEnv{env.table, piece.rom, piece.settings, piece.io};
    while (!w.empty()) dumpStep(w, pieceEnv);
  }

  // The run without output. From start's position when exact; else from the position
  // the entries just before the piece leave, read from no position at all.
  void guess(Piece& piece, bool exact) const {
    piece.io.outText.close();
    piece.console.keep = false;
    piece.settings = piece.first;
    if (exact) {
      piece.rom.takePosition(piece.start);
    } else {
      size_t from = piece.begin - std::min(piece.begin, split.guessEntries);
      piece.rom.seek(std::numeric_limits<int32_t>::min());
      piece.counts.reset(0);
      PieceWalk before = walk(from, piece.begin, piece.counts);
      runWalk(before, piece);
    }
    piece.counts.reset(0);
    PieceWalk w = walk(piece.begin, piece.end, piece.counts);
    runWalk(w, piece);
    piece.io.outText.flush();  // dropped: no target
    piece.guessedExactly = exact;
    piece.writtenEntries = piece.counts.textNumber;
    piece.wroteAny = w.wroteAny;
    piece.missedAny = w.missedAny;
    piece.reachedAny = w.reachedAny;
    piece.lastMissed = w.lastMissed;
    piece.firstReached = w.firstReached;
  }

  void render(Piece& piece) const {
    piece.io.outText.openTarget(piece.text, "");
    piece.io.exitStatus = 0;
    piece.console.keep = true;
    piece.settings = piece.first;
    piece.rom.takePosition(piece.start);
    piece.counts.reset(piece.startNumber);
    piece.marks.clear();
    PieceWalk w = walk(piece.begin, piece.end, piece.counts);
    w.marks = &piece.marks;
    runWalk(w, piece);
    piece.io.outText.flush();
  }

  // The true start of each piece in order; a guess that does not hold is made again.
  void settleStarts(std::vector<std::unique_ptr<Piece>>& pieces, size_t count) const {
    for (size_t i = 0; i < count; ++i) {
      Piece& piece = *pieces[i];
      piece.start.takePosition(env.rom);
      if (!piece.guessedExactly && !piece.holdsFor(env.rom.currentAddress())) {
        guess(piece, true);
      }
      piece.startNumber = state.textNumber;
      state.textNumber += piece.writtenEntries;
      if (piece.wroteAny) env.rom.takePosition(piece.rom);
    }
  }

  void passOn(Piece& piece) const {
    env.io.console.put(piece.console.bytes);
    piece.console.bytes.clear();
    env.io.outText.pass(piece.text.text());
    piece.text.clear();
    for (int32_t address : piece.marks) state.addressFlags.mark(address, AddressFlags::kWritten);
    for (size_t bank = 0; bank < piece.counts.bankLow.size(); ++bank) {
      state.bankLow[bank] = std::min(state.bankLow[bank], piece.counts.bankLow[bank]);
      state.bankHigh[bank] = std::max(state.bankHigh[bank], piece.counts.bankHigh[bank]);
    }
    if (piece.io.exitStatus != 0) env.io.fail();
    // Only a text read changes them (back to the same plain settings every time).
    if (piece.settings.codeSet != piece.first.codeSet ||
        piece.settings.byteOrder != piece.first.byteOrder) {
      env.settings = piece.settings;
    }
    state.pendingTexts -= static_cast<int32_t>(piece.end - piece.begin);
  }
};

// The entries of the run below the sentinel's address.
size_t entriesBelowSentinel(const PointerList& list, size_t length) {
  size_t low = 0;
  size_t high = length;
  while (low < high) {
    size_t middle = low + (high - low) / 2;
    if (list.runTextAddress(middle) < kSentinelAddress) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

}  // namespace

void dumpFrontInParallel(DumpState& state, TextEnv& env, const PassSplit& split) {
  WorkPool* pool = state.pool;
  if (pool == nullptr || pool->threads() < 2 || !state.rewindList.empty()) return;
  PointerList& list = state.textList;
  size_t length = list.runLength();
  if (length < split.minEntries || length == 0) return;
  size_t left = entriesBelowSentinel(list, length);
  Pass pass{state, env, split};
  size_t wave = std::max<size_t>(1, pool->threads() * std::max<size_t>(1, split.piecesPerThread));
  Channels startIo{env.io.console};  // never written: the start views only hold a position
  std::vector<std::unique_ptr<Piece>> pieces;
  size_t pieceEntries = std::max<size_t>(1, split.pieceEntries);
  while (left > 0) {
    // Cut the next wave; indexes count from the list's front, which moves on each wave.
    size_t count = 0;
    size_t at = 0;
    while (count < wave && at < left) {
      size_t end = std::min(left, at + pieceEntries);
      while (end < left && list.runTextAddress(end) == list.runTextAddress(end - 1)) ++end;
      if (count == pieces.size()) {
        pieces.push_back(std::make_unique<Piece>(env.rom, startIo, env.settings));
      }
      Piece& piece = *pieces[count++];
      piece.begin = at;
      piece.end = end;
      piece.first = env.settings;
      at = end;
    }
    pieces[0]->start.takePosition(env.rom);
    pool->run(count, [&](size_t i) { pass.guess(*pieces[i], i == 0); });
    pass.settleStarts(pieces, count);
    pool->run(count, [&](size_t i) { pass.render(*pieces[i]); });
    for (size_t i = 0; i < count; ++i) pass.passOn(*pieces[i]);
    list.dropFront(at);
    left -= at;
  }
}
