/*
 * Runs the same dump pass on the caller's thread and on a thread pool with very small segments,
 * and requires both to leave the same results behind. A scene gives the image bytes, the entries
 * and the state before the pass; runScene builds a fresh rig from it, runs dumpPass once and
 * gathers the results into an Outcome. expectSame then compares two outcomes field by field. The
 * one-thread run is the yardstick, so the tests show that the two ways agree, not what the text
 * ought to be. Hand-made scenes aim at single edge cases, while randomScene mixes many of them
 * under a fixed seed.
 */
#include "dump/parallel_pass.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dump/dump_pass.h"
#include "file_bytes.h"
#include "temp_folder.h"
#include "testing/dump_rig.h"

namespace {

// A pass to run: the image, the entries, and what earlier commands left behind.
struct Scene {
  // Shown through SCOPED_TRACE when a comparison fails.
  std::string name;
  size_t imageSize = 0x100;
  // Pairs of an offset in the image and the bytes laid there, terminator included where the text
  // is to have one.
  std::vector<std::pair<size_t, std::string>> placed{};
  // Labels are only viewed, so their characters must outlive the run: literals, or strings kept by
  // label().
  std::vector<EntryFields> entries{};
  std::vector<EntryFields> rewinds{};
  // These addresses are marked directly in state.written before the run; no earlier pass is really
  // made.
  std::vector<int32_t> writtenBefore{};  // texts an earlier pass wrote
  DumpMode dumpMode = DumpMode::kTerminated;
  bool fixedString = false;
  bool warnString = false;
  int32_t startAddress = 0;                               // the read position an earlier pass left
  std::vector<std::pair<uint16_t, std::string>> table{};  // besides 0A=[LF]
};

// Everything a pass leaves that a later command or the listing could see.
struct Outcome {
  // Holds bare LF when captured in memory, but the translated CR LF when read back from a file, so
  // the two kinds need different expected texts.
  std::string text;
  std::string console;
  int32_t exitStatus;
  int32_t textNumber;
  int32_t pendingTexts;
  int32_t readAddress;
  int32_t pageOffset;
  // Entries still on textList after the pass, which shows whether a spread pass took off as many
  // as the one-thread pass.
  size_t left;
  CodeSettings settings;
  std::array<int32_t, 256> bankLow;
  std::array<int32_t, 256> bankHigh;
  // One flag for each entry in the scene's order, so entries that share an address repeat the same
  // flag.
  std::vector<bool> marks;  // of every text address the scene names
};

// The scene's pass, on pool (none: the caller's thread alone), written to the file at
// path when one is given, else captured before the CR LF translation.
Outcome runScene(const Scene& scene, WorkPool* pool, const Tuning& tuning,
                 const std::string& path = "") {
  // A new rig for each run keeps the marks, counters and read position of one run from reaching
  // the next, which would spoil the comparison.
  DumpRig rig;
  rig.state.pool = pool;
  rig.state.tuning = tuning;
  rig.state.dumpMode = scene.dumpMode;
  rig.state.fixedString = scene.fixedString;
  rig.state.warnString = scene.warnString;
  rig.settings = CodeSettings{kSjis, kLsb};  // so that a text read is seen to reset them
  rig.table.set(0x0A, "[LF]");
  for (const auto& [code, text] : scene.table) rig.table.set(code, text);
  rig.loadImage(scene.imageSize, scene.placed);
  // Moves the read position away from the start before the pass, so the first texts may already
  // lie behind it. With 0x21, texts at 0x10 and 0x20 do, and the one at 0x30 does not.
  rig.rom.seek(scene.startAddress);
  for (int32_t address : scene.writtenBefore) {
    rig.state.written.mark(address);
  }
  for (const EntryFields& fields : scene.entries) rig.addText(fields);
  for (const EntryFields& fields : scene.rewinds) rig.addRewind(fields);
  rig.addSentinel();
  // The file must be open before dumpPass runs, since the pass writes its text there.
  if (!path.empty()) {
    EXPECT_TRUE(rig.io.outText.open(path));
  }
  dumpPass(rig.state, rig.env);
  Outcome outcome{};
  if (path.empty()) {
    outcome.text = rig.output();
  } else {
    // Closing comes before the read, because bytes still buffered would otherwise be missing from
    // the text. Its result is checked too, so a failed last write is noticed.
    EXPECT_TRUE(rig.io.outText.close());
    outcome.text = readFileBytes(path);
  }
  outcome.console = rig.consoleText();
  outcome.exitStatus = rig.io.exitStatus;
  outcome.textNumber = rig.state.textNumber;
  outcome.pendingTexts = rig.state.pendingTexts;
  outcome.readAddress = rig.rom.currentAddress();
  outcome.pageOffset = rig.rom.pageOffset();
  outcome.left = rig.state.textList.size();
  outcome.settings = rig.settings;
  outcome.bankLow = rig.state.bankLow;
  outcome.bankHigh = rig.state.bankHigh;
  // Asks for the scene's own addresses even where they lie outside the image, such as -4, so the
  // marks of such texts are compared as well.
  for (const EntryFields& fields : scene.entries) {
    outcome.marks.push_back(rig.state.written.test(fields.text));
  }
  return outcome;
}

// Builds the text expected in a file from the text captured in memory. A CR goes before each LF
// even when one is already there: the table text "%d\r\n" comes out as "%d\r\r\n".
std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Uses EXPECT rather than ASSERT, so one failing run reports each field that differs, not just the
// first.
void expectSame(const Outcome& expected, const Outcome& actual) {
  EXPECT_EQ(expected.text, actual.text);
  EXPECT_EQ(expected.console, actual.console);
  EXPECT_EQ(expected.exitStatus, actual.exitStatus);
  EXPECT_EQ(expected.textNumber, actual.textNumber);
  EXPECT_EQ(expected.pendingTexts, actual.pendingTexts);
  EXPECT_EQ(expected.readAddress, actual.readAddress);
  EXPECT_EQ(expected.pageOffset, actual.pageOffset);
  EXPECT_EQ(expected.left, actual.left);
  EXPECT_EQ(expected.settings.codeSet, actual.settings.codeSet);
  EXPECT_EQ(expected.settings.byteOrder, actual.settings.byteOrder);
  EXPECT_EQ(expected.bankLow, actual.bankLow);
  EXPECT_EQ(expected.bankHigh, actual.bankHigh);
  EXPECT_EQ(expected.marks, actual.marks);
}

// The length is given because a string built from the literal alone would stop at the 0x00 and be
// empty.
const std::string kEnd("\0", 1);

// Labels that outlive every scene (an entry's fields only view theirs).
std::string_view label(int i) {
  // Built once, on the first call, and constant from then on, so the views handed out stay valid.
  // The index is not checked and must be 0 to 299, which the 300 entries of randomScene just fill.
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> made(300);
    for (size_t n = 0; n < made.size(); ++n) made[n] = "r" + std::to_string(n);
    return made;
  }();
  return labels[static_cast<size_t>(i)];
}

// Texts of random lengths, some with codes the table lacks, a two-byte code that swallows
// its 0x00, and pointers to their starts, into them (passed by the read position) and
// onto texts an earlier pass wrote; with a fixed seed, so that every run sees the same.
Scene randomScene(unsigned seed, DumpMode dumpMode) {
  // The generator's numbers are set by the C++ standard and are reduced with plain remainders.
  // Library distributions may differ between platforms and would give other scenes for the same
  // seed.
  std::mt19937 random(seed);
  Scene scene;
  scene.name =
      "random " + std::to_string(seed) + ", mode " + std::to_string(static_cast<int>(dumpMode));
  scene.imageSize = 0x3000;
  scene.dumpMode = dumpMode;
  std::vector<int32_t> starts;
  // Texts lie back to back, so reading past one leads straight into the next. The longest takes 42
  // bytes (40 characters, 0xE0 and 0x00), so the last, starting at 0x2EFF at the latest, ends by
  // 0x2F29, within the 0x3000 bytes of the image.
  for (size_t at = 0x10; at < 0x2F00;) {
    std::string text(1 + random() % 40, 'A');
    for (char& c : text) {
      // Of 64 equally likely picks, three change the character and the other 61 leave it an 'A'.
      unsigned pick = random() % 64;
      if (pick == 0) c = 'C';
      if (pick == 1) c = '\n';
      if (pick == 2) c = 'B';
    }
    // About one text in sixteen ends in E0 00. The zero is then taken as the second byte of a
    // code, so the read runs on over the start of the next text.
    if (random() % 16 == 0) text += "\xE0";
    text += kEnd;
    starts.push_back(static_cast<int32_t>(at));
    scene.placed.emplace_back(at, text);
    at += text.size();
  }
  for (int i = 0; i < 300; ++i) {
    // Starts are drawn with repetition and in no order, so several entries can point at one text.
    int32_t text = starts[random() % starts.size()];
    // About a quarter of the entries move on by 0 to 7 bytes. A shift of 0 changes nothing, and a
    // larger one can pass the end of a short text and land in the next.
    if (random() % 4 == 0) text += static_cast<int32_t>(random() % 8);
    // Takes the address after the shift, so this very entry finds its text already written, even
    // when it points into the middle of one.
    if (random() % 32 == 0) scene.writtenBefore.push_back(text);
    // Pointer addresses run from 0x4000 to 0x4256, two apart, so no two entries share one. Every
    // fifth entry also names a table base, which mixes both kinds within a segment.
    scene.entries.push_back({.pointer = 0x4000 + i * 2,
                             .text = text,
                             .label = label(i),
                             .tableBase = i % 5 == 0 ? 0x4000 : kNone,
                             .stride = 2,
                             .scale = 1});
  }
  return scene;
}

// Each scene, run on the caller's thread alone and on three threads in segments of one to
// three entries, each segment's read position guessed from none or from the entries before
// it, must leave the same behind, in memory and in a file.
TEST(ParallelPass, WritesWhatTheOneThreadPassWrites) {
  // Fields a scene leaves out keep their defaults. In the first scene, the text at 0x10 has ten
  // characters and a 0x00, so reading it ends at 0x1B, beyond the entries at 0x12, 0x14 and 0x16.
  // A segment that begins at one of them therefore depends on a text read in an earlier segment.
  // Other scenes put texts against the image's end: "AAAA" at 0x3C fills a 0x40-byte image to its
  // last byte and has no terminator.
  std::vector<Scene> scenes = {
      {.name = "texts that the read position passes across the cuts",
       .placed = {{0x10, "AAAAAAAAAB" + kEnd}, {0x20, "AB" + kEnd}, {0x30, "B" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x12, .label = "b"},
                   {.pointer = 0x208, .text = 0x14, .label = "c"},
                   {.pointer = 0x20C, .text = 0x14, .label = "d"},
                   {.pointer = 0x210, .text = 0x16, .label = "e"},
                   {.pointer = 0x214, .text = 0x20, .label = "f"},
                   {.pointer = 0x218, .text = 0x21, .label = "g"},
                   {.pointer = 0x21C, .text = 0x30, .label = "h"}}},
      {.name = "a read position left beyond the first texts",
       .placed = {{0x10, "AB" + kEnd}, {0x20, "B" + kEnd}, {0x30, "A" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x20, .label = "b"},
                   {.pointer = 0x208, .text = 0x30, .label = "c"}},
       .startAddress = 0x21},
      {.name = "texts an earlier pass wrote, among and behind passed ones",
       .placed = {{0x10, "AAAAB" + kEnd}, {0x20, "AB" + kEnd}, {0x30, "B" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x12, .label = "b"},
                   {.pointer = 0x208, .text = 0x20, .label = "c"},
                   {.pointer = 0x20C, .text = 0x20, .label = "d"},
                   {.pointer = 0x210, .text = 0x30, .label = "e"}},
       .writtenBefore = {0x12, 0x20}},
      {.name = "codes the table lacks, one-byte, two-byte and control",
       .placed = {{0x10, "ACB" + kEnd}, {0x20, "\xE0\x41\x88\x9F\x0D" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x20, .label = "b"},
                   {.pointer = 0x208, .text = 0x20, .label = "c"}}},
      {.name = "fixed-length texts, fixed strings and the warning line",
       .placed = {{0x10, "AB" + kEnd}, {0x20, "B" + kEnd}, {0x80, "A" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x20, .label = "b"},
                   {.pointer = 0x208, .text = 0x30, .label = "c"},
                   {.pointer = 0x20C, .text = 0x80, .label = "d"}},
       .dumpMode = DumpMode::kFixedLength,
       .fixedString = true},
      {.name = "no text read, with the warning line",
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x10, .label = "b"},
                   {.pointer = 0x208, .text = 0x11, .label = "c"}},
       .dumpMode = DumpMode::kNoText,
       .warnString = true},
      {.name = "texts past the image's end, before its start, and no pointer",
       .imageSize = 0x40,
       .placed = {{0x30, "AB" + kEnd}, {0x3C, "AAAA"}},
       .entries = {{.pointer = kNone, .text = -4, .label = "n"},
                   {.pointer = kNone, .text = 0x30, .label = "a"},
                   {.pointer = 0x204, .text = 0x30, .label = "b"},
                   {.pointer = kNone, .text = 0x3C, .label = "c"},
                   {.pointer = 0x20C, .text = 0x50, .label = "d"}}},
      {.name = "entries at the sentinel's address",
       .placed = {{0x10, "AB" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = -5, .text = kSentinelAddress, .label = "s"},
                   {.pointer = 0x300, .text = kSentinelAddress, .label = "t"}}},
      {.name = "control codes' parameters and trail bytes that hold 0x00, up to the image's end",
       .imageSize = 0x40,
       .placed = {{0x10, "A\x01" + kEnd +
                             "\x9F"
                             "B" +
                             kEnd},
                  {0x20, "\x81" + kEnd + "A" + kEnd},
                  {0x3D, "A\x01\x41"}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x12, .label = "b"},
                   {.pointer = 0x208, .text = 0x20, .label = "c"},
                   {.pointer = 0x20C, .text = 0x22, .label = "d"},
                   {.pointer = 0x210, .text = 0x3D, .label = "e"},
                   {.pointer = 0x214, .text = 0x3F, .label = "f"}}},
      {.name = "a lead byte as the image's last",
       .imageSize = 0x40,
       .placed = {{0x30, "AB" + kEnd},
                  {0x3C,
                   "A\x88"
                   "A\x88"}},
       .entries = {{.pointer = 0x200, .text = 0x30, .label = "a"},
                   {.pointer = 0x204, .text = 0x3C, .label = "b"},
                   {.pointer = 0x208, .text = 0x3F, .label = "c"}}},
      {.name = "table texts and raw codes that hold LF, CR and %",
       .placed = {{0x10, "AB\x0D\x88\x0A" + kEnd},
                  {0x20,
                   "C\x0A"
                   "B" +
                       kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a%s"},
                   {.pointer = 0x204, .text = 0x20, .label = "b"},
                   {.pointer = 0x208, .text = 0x21, .label = "c"}},
       .table = {{'B', "%s\n"}, {'C', "\r"}, {0x0D, "%d\r\n"}, {0x00, "[END]\n"}}},
      {.name = "rewind entries to trap",
       .placed = {{0x10, "AB" + kEnd}, {0x20, "B" + kEnd}},
       .entries = {{.pointer = 0x200, .text = 0x10, .label = "a"},
                   {.pointer = 0x204, .text = 0x20, .label = "b"}},
       .rewinds = {{.pointer = 0x2000, .text = 0x18}}},
      randomScene(1, DumpMode::kTerminated),
      randomScene(2, DumpMode::kTerminated),
      randomScene(3, DumpMode::kFixedLength),
  };
  WorkPool pool(3);
  // The runs follow one another and share one file name in this folder, so each open must start
  // the file afresh: leftover bytes would show up in the comparison.
  TempFolder folder;
  for (const Scene& scene : scenes) {
    // A failed check is reported at its line in expectSame, which is the same for each run; this
    // trace and the inner one tell which scene and tuning it was.
    SCOPED_TRACE(scene.name);
    // No pool is given, so this run cannot spread whatever the default tuning says.
    Outcome alone = runScene(scene, nullptr, {});
    // Only the text differs between memory and file; the console, counters and marks are expected
    // unchanged, so they are copied from the run in memory.
    Outcome aloneInFile = alone;
    aloneInFile.text = withCrLf(alone.text);
    // Three segment sizes with two guess lengths make six tunings, each run once in memory and
    // once to a file.
    for (size_t segmentEntries : {1, 2, 3}) {
      for (size_t guessEntries : {0, 2}) {
        SCOPED_TRACE(testing::Message()
                     << "segments of " << segmentEntries << ", guessed from " << guessEntries);
        // A threshold of 1 lets even scenes of two or three entries spread. entriesPerRead follows
        // the guess length, giving 1 for no guess and 3 for a guess from two entries.
        Tuning split{.passSpreadFrom = 1,
                     .segmentEntries = segmentEntries,
                     .guessEntries = guessEntries,
                     .segmentsPerThread = 1,
                     .entriesPerRead = 1 + guessEntries};
        expectSame(alone, runScene(scene, &pool, split));
        expectSame(aloneInFile, runScene(scene, &pool, split, folder.path("out.txt")));
      }
    }
  }
}

// A pool of one thread, or a pass shorter than the threshold, takes the one-thread path.
TEST(ParallelPass, SmallPassesAndSinglePoolsStayOnTheCallersThread) {
  Scene scene = randomScene(4, DumpMode::kTerminated);
  Outcome alone = runScene(scene, nullptr, {});
  WorkPool single(1);
  // The threshold of 1 is met by the 300 entries, so the pool's single thread is what keeps this
  // pass from spreading.
  expectSame(alone, runScene(scene, &single, {.passSpreadFrom = 1, .segmentEntries = 1}));
  WorkPool pool(3);
  // Here the pool has threads enough, and the 300 entries falling short of 100000 are what hold
  // the pass back.
  expectSame(alone, runScene(scene, &pool, {.passSpreadFrom = 100000, .segmentEntries = 1}));
  // The list asks the same bound before its sort, which skips the layout for a spread pass.
  DumpState state;
  // The state has no rewind entries and a pool of three threads, so the number of entries alone
  // decides the two answers below.
  state.pool = &pool;
  state.tuning.passSpreadFrom = 100000;
  // The threshold itself counts as long enough: 99999 entries stay on one thread and 100000
  // spread.
  EXPECT_FALSE(passWillSpread(state, 99999));
  EXPECT_TRUE(passWillSpread(state, 100000));
}

}  // namespace
