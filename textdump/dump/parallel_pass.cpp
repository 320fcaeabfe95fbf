#include "dump/parallel_pass.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dump/dump_pass.h"
#include "io/work_pool.h"

// What a segment writes depends only on the image, the table, the modes, the marks of
// earlier passes (within a pass each text address comes in one group only, so the marks
// of this one are set at its end), the text number at its start and the read position at
// its start. The text number is known once the segments before are known to write so many
// entries, and the read position only matters through the entries it has passed. So:
// 1. every segment is run without output from a guessed read position (the one a few
//    entries before it leave), which tells how many entries it writes, where it leaves
//    the read position, and for which read positions at its start that holds;
// 2. the true start of each segment follows in order, on the caller's thread; a guess that
//    does not hold for it is run again from there;
// 3. every segment is rendered from its true start into a ring of buffers, and whichever
//    thread completes the next segment in order passes it on, with any after it that are
//    ready. The ring bounds the memory; a thread waits only when it is full.

namespace {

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

// What the read position at a segment's start decided: the entries before the first text
// that was not passed, and that text. Each address counts only where its flag is set.
struct StartRule {
  bool missedAny = false;
  bool reachedAny = false;
  int32_t lastMissed = 0;
  int32_t firstReached = 0;

  bool holdsFor(int32_t readAddress) const {
    return (!missedAny || lastMissed < readAddress) && (!reachedAny || readAddress <= firstReached);
  }
};

// A segment of the list's sorted run, read without changing the list. A quiet walk writes
// nothing and reads only addresses; a loud one reads whole entries, a batch at a time.
template <bool kQuiet>
struct SegmentWalk {
  static constexpr bool kWrites = !kQuiet;
  const PointerList& list;
  const WrittenMarks& earlier;  // the marks of earlier passes
  size_t next;
  size_t end;
  PassCounters counters;
  std::vector<int32_t>* marks = nullptr;  // where written texts are noted; none: not noted
  PointerEntry current{};                 // the quiet walk's front
  bool ready = false;
  // The loud walk's entries, a batch at a time from batchBegin on.
  std::vector<PointerEntry> batch{};
  size_t batchBegin = 0;
  size_t batchSize = 0;
  StartRule rule{};
  bool wroteAny = false;

  bool empty() const { return next == end; }
  const PointerEntry& front() {
    if constexpr (kQuiet) {
      if (!ready) {
        current.textAddress = list.runTextAddress(next);
        current.pointerAddress = list.runPointerAddress(next);
        ready = true;
      }
      return current;
    } else {
      if (next - batchBegin >= batchSize) {
        batchBegin = next;
        batchSize = std::min(batch.size(), end - next);
        list.fillEach(next, std::span(batch.data(), batchSize));
      }
      return batch[next - batchBegin];
    }
  }
  void take() {
    ++next;
    ready = false;
  }
  bool trap(TextEnv&, int32_t) { return false; }
  bool written(int32_t address) const { return earlier.test(address); }
  void markWritten(int32_t address) {
    wroteAny = true;
    if (marks != nullptr) marks->push_back(address);
  }
  void missed(int32_t address) {
    if (rule.reachedAny) return;
    rule.missedAny = true;
    rule.lastMissed = address;
  }
  void reached(int32_t address) {
    if (rule.reachedAny) return;
    rule.reachedAny = true;
    rule.firstReached = address;
  }
};

// What one thread renders with: its own channels, view of the image and counters.
struct Worker {
  explicit Worker(const RomWindow& image) : rom(image, io) {}

  MemorySink console;  // what a run without output tells it is dropped
  Channels io{console};
  RomWindow rom;
  CodeSettings settings;
  LocalCounters counts;
};

struct Segment {
  size_t begin = 0;
  size_t end = 0;
  // Step 1: what the run without output found.
  bool guessedExactly = false;
  int32_t writtenEntries = 0;
  bool wroteAny = false;
  StartRule rule{};
  RomWindow::Position left;  // the read position it leaves, when wroteAny
  // Step 2: the true start.
  int32_t startNumber = 0;
  RomWindow::Position start;
};

// What a rendered segment hands on; a ring of these is reused segment after segment.
struct Rendered {
  MemorySink text;          // what the segment writes, when the output text is not a file
  CrlfMemorySink fileText;  // the same in the file's form, when it is
  std::string console;
  LocalCounters counts;
  CodeSettings settings;
  bool failed = false;
  size_t entries = 0;
  std::atomic<size_t> readyPiece{0};  // 1 + the segment it holds once rendered; 0: none
};

class SplitPass {
 public:
  SplitPass(DumpState& state, TextEnv& env, std::vector<Segment> segments)
      : state_(state),
        env_(env),
        tuning_(state.tuning),
        segments_(std::move(segments)),
        firstSettings_(env.settings) {
    size_t threads = state.pool->threads();
    for (size_t i = 0; i < threads; ++i) workers_.push_back(std::make_unique<Worker>(env.rom));
    size_t ring =
        std::min(segments_.size(), threads * std::max<size_t>(1, tuning_.segmentsPerThread));
    for (size_t i = 0; i < ring; ++i) ring_.push_back(std::make_unique<Rendered>());
    marks_.resize(segments_.size());
    guessed_ = std::make_unique<std::atomic<bool>[]>(segments_.size());
    for (size_t i = 0; i < segments_.size(); ++i) guessed_[i].store(false);
  }

  void run() {
    WorkPool& pool = *state_.pool;
    // Made on the caller's thread before any thread marks, so that memory running out is
    // thrown to the caller like any other failure.
    state_.written.make();
    // Each call takes work until none is left, with a worker of its own.
    pool.run(workers_.size(), [&](size_t w) { work(*workers_[w]); });
    markWritten();
  }

 private:
  template <bool kQuiet>
  SegmentWalk<kQuiet> walk(size_t begin, size_t end, LocalCounters& counts) const {
    SegmentWalk<kQuiet> w{state_.textList, state_.written, begin, end,
                          PassCounters{counts.textNumber, counts.bankLow, counts.bankHigh,
                                       state_.dumpMode, state_.fixedString}};
    if (!kQuiet) w.batch.resize(std::max<size_t>(tuning_.entriesPerRead, 1));
    return w;
  }

  template <class Walk>
  void runWalk(Walk& w, Worker& worker) const {
    TextEnv segmentEnv{env_.table, worker.rom, worker.settings, worker.io};
    while (!w.empty()) dumpStep(w, segmentEnv);
  }

  // Step 1 for segment i: the first segment starts where the pass does; every other from the
  // position that the entries just before it leave, read from no position at all.
  void guess(Worker& worker, size_t i) const {
    Segment& segment = segments_[i];
    bool exact = i == 0;
    if (!exact) {
      size_t from = segment.begin - std::min(segment.begin, tuning_.guessEntries);
      worker.rom.seek(std::numeric_limits<int32_t>::min());
      runQuietly(worker, from, segment.begin);
    } else {
      worker.rom.moveTo(env_.rom.position());
    }
    note(segment, runQuietly(worker, segment.begin, segment.end), worker);
    segment.guessedExactly = exact;
  }

  SegmentWalk<true> runQuietly(Worker& worker, size_t begin, size_t end) const {
    worker.io.outText.close();  // what is written is dropped
    worker.settings = firstSettings_;
    worker.counts.reset(0);
    SegmentWalk<true> w = walk<true>(begin, end, worker.counts);
    runWalk(w, worker);
    worker.io.outText.flush();
    worker.console.clear();
    return w;
  }

  static void note(Segment& segment, const SegmentWalk<true>& w, const Worker& worker) {
    segment.writtenEntries = worker.counts.textNumber;
    segment.wroteAny = w.wroteAny;
    segment.rule = w.rule;
    segment.left = worker.rom.position();
  }

  // Step 2, in order; env_.rom holds the true read position.
  void confirm(Worker& worker, Segment& segment) {
    RomWindow& truth = env_.rom;
    if (!segment.guessedExactly && !segment.rule.holdsFor(truth.currentAddress())) {
      worker.rom.moveTo(truth.position());
      note(segment, runQuietly(worker, segment.begin, segment.end), worker);
    }
    segment.start = truth.position();
    segment.startNumber = state_.textNumber;
    state_.textNumber += segment.writtenEntries;
    if (segment.wroteAny) truth.moveTo(segment.left);
  }

  // A rendering whose turn has come goes first, so that the output keeps flowing; else
  // a guess; else it waits for a free place in the ring.
  void work(Worker& worker) {
    try {
      for (unsigned idleRounds = 0; !failed_.load(); ++idleRounds) {
        size_t r = nextRender_.load();
        if (r >= segments_.size()) {
          // The texts written are marked once no segment reads the marks any more: by the
          // threads with nothing else to do, while the last segments are still written.
          if (rendered_.load() < segments_.size()) {
            idle(idleRounds);
            continue;
          }
          markWritten();
          return;
        }
        if (r < confirmed_.load() && r < handed_.load() + ring_.size()) {
          if (nextRender_.compare_exchange_weak(r, r + 1)) {
            render(worker, r);
            idleRounds = 0;
          }
          continue;
        }
        if (nextGuess_.load() < segments_.size()) {
          size_t g = nextGuess_.fetch_add(1);
          if (g < segments_.size()) {
            guess(worker, g);
            guessed_[g].store(true);
            confirmInOrder(worker);
            idleRounds = 0;
          }
          continue;
        }
        idle(idleRounds);
      }
    } catch (...) {
      failed_ = true;
      throw;
    }
  }

  // Confirms the starts of the segments guessed, in order (inOrderAlone).
  void confirmInOrder(Worker& worker) {
    inOrderAlone(
        confirming_, confirmed_, [this](size_t i) { return guessed_[i].load(); },
        [&](size_t i) { confirm(worker, segments_[i]); });
  }

  // Calls step(i) for segment done and those after it while ready(i), one thread at a time
  // (a compare-and-swap on busy); the thread that held it looks again after letting go, so
  // that no segment made ready meanwhile is left.
  template <typename Ready, typename Step>
  void inOrderAlone(std::atomic<bool>& busy, std::atomic<size_t>& done, Ready ready, Step step) {
    for (;;) {
      bool expected = false;
      if (!busy.compare_exchange_strong(expected, true)) return;
      size_t i;
      while ((i = done.load()) < segments_.size() && ready(i)) {
        step(i);
        done.store(i + 1);
      }
      busy.store(false);
      i = done.load();
      if (i >= segments_.size() || !ready(i)) return;
    }
  }

  // Step 3 for segment i, once its start is known and its place in the ring is free.
  void render(Worker& worker, size_t i) {
    Rendered& out = *ring_[i % ring_.size()];
    const Segment& segment = segments_[i];
    {
      if (toFile_) {
        worker.io.outText.openTarget(out.fileText, "");
      } else {
        worker.io.outText.openTarget(out.text, "");
      }
      worker.io.exitStatus = 0;
      worker.console.clear();
      worker.settings = firstSettings_;
      worker.rom.moveTo(segment.start);
      worker.counts.reset(segment.startNumber);
      marks_[i].clear();
      SegmentWalk<false> w = walk<false>(segment.begin, segment.end, worker.counts);
      w.marks = &marks_[i];
      runWalk(w, worker);
      worker.io.outText.close();  // flushed, and no longer tied to out
      out.console = worker.console.text();
      out.counts = worker.counts;
      out.settings = worker.settings;
      out.failed = worker.io.exitStatus != 0;
      out.entries = segment.end - segment.begin;
    }
    out.readyPiece.store(i + 1);
    rendered_.fetch_add(1);
    handOn();
  }

  // Marks the texts that the segments wrote, a segment at a time, on every thread that has
  // nothing else to do.
  void markWritten() {
    for (size_t i; (i = nextMarked_.fetch_add(1)) < marks_.size();) {
      state_.written.markEach(marks_[i]);
    }
  }

  // Passes on the segments that are rendered, in order (inOrderAlone).
  void handOn() {
    inOrderAlone(
        handing_, handed_, [this](size_t i) { return isReady(i); },
        [this](size_t i) { passOn(*ring_[i % ring_.size()]); });
  }

  bool isReady(size_t i) const { return ring_[i % ring_.size()]->readyPiece.load() == i + 1; }

  void passOn(Rendered& out) {
    env_.io.console.put(out.console);
    if (toFile_) {
      env_.io.outText.giveTranslated(out.fileText.bytes());
    } else {
      env_.io.outText.pass(out.text.text());
      out.text.clear();
    }
    for (size_t bank = 0; bank < out.counts.bankLow.size(); ++bank) {
      state_.bankLow[bank] = std::min(state_.bankLow[bank], out.counts.bankLow[bank]);
      state_.bankHigh[bank] = std::max(state_.bankHigh[bank], out.counts.bankHigh[bank]);
    }
    if (out.failed) env_.io.fail();
    // Only a text read changes them (back to the same plain settings every time).
    if (out.settings.codeSet != firstSettings_.codeSet ||
        out.settings.byteOrder != firstSettings_.byteOrder) {
      env_.settings = out.settings;
    }
    state_.pendingTexts -= static_cast<int32_t>(out.entries);
  }

  // Nothing to do but wait for another thread: mostly shorter than a sleep and wake on a
  // condition variable, so spin first, then yield, then sleep.
  void idle(unsigned rounds) const {
    if (rounds < tuning_.idleSpins) {
      spinPause();
    } else if (rounds < tuning_.idleYields) {
      std::this_thread::yield();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(tuning_.idleSleepMicroseconds));
    }
  }

  DumpState& state_;
  TextEnv& env_;
  const Tuning& tuning_;
  mutable std::vector<Segment> segments_;
  const CodeSettings firstSettings_;
  const bool toFile_ = env_.io.outText.writesFile();
  // The ring first, so that it outlives the workers whose output text may go to it.
  std::vector<std::unique_ptr<Rendered>> ring_;
  std::vector<std::unique_ptr<Worker>> workers_;
  // The texts each segment wrote, marked once all segments are rendered (markWritten).
  std::vector<std::vector<int32_t>> marks_;
  std::atomic<size_t> rendered_{0};
  std::atomic<size_t> nextMarked_{0};  // the next segment whose marks no thread took
  std::unique_ptr<std::atomic<bool>[]> guessed_;
  std::atomic<size_t> nextGuess_{0};
  std::atomic<size_t> confirmed_{0};  // segments whose true start is known
  std::atomic<bool> confirming_{false};
  std::atomic<size_t> nextRender_{0};
  std::atomic<size_t> handed_{0};  // segments passed on
  std::atomic<bool> handing_{false};
  std::atomic<bool> failed_{false};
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

// Segments of about segmentEntries entries, each end moved on to the start of a text.
std::vector<Segment> cutSegments(const PointerList& list, size_t count, size_t segmentEntries) {
  std::vector<Segment> segments;
  for (size_t at = 0; at < count;) {
    size_t end = std::min(count, at + std::max<size_t>(1, segmentEntries));
    while (end < count && list.runTextAddress(end) == list.runTextAddress(end - 1)) ++end;
    Segment& segment = segments.emplace_back();
    segment.begin = at;
    segment.end = end;
    at = end;
  }
  return segments;
}

}  // namespace

bool passWillSpread(const DumpState& state, size_t entries) {
  return state.pool != nullptr && state.pool->threads() >= 2 && state.rewindList.empty() &&
         entries >= std::max<size_t>(state.tuning.passSpreadFrom, 1);
}

void dumpFrontInParallel(DumpState& state, TextEnv& env) {
  PointerList& list = state.textList;
  size_t length = list.runLength();
  if (!passWillSpread(state, length)) return;
  size_t count = entriesBelowSentinel(list, length);
  if (count == 0) return;
  SplitPass pass(state, env, cutSegments(list, count, state.tuning.segmentEntries));
  pass.run();
  list.dropFront(count);
}
