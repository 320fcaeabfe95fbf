/*
 * Runs whole dump passes on small hand-built images and compares what they leave behind: the
 * output text, the console reports, the exit status and the dump state. A test fills the lists
 * through the rig, adds the sentinel last and then calls dumpPass, which walks textList from the
 * front until it meets the sentinel address. The written marks, bank ranges, rewind list and read
 * position live on in the rig between passes, while the text number starts again at 0. Tests that
 * care only about headers, order or counts use the mode that reads no text, and so need no image.
 */
#include "dump/dump_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dump/pointer_lines.h"
#include "testing/dump_rig.h"

namespace {

// "AB\0" and "B\0" as the extraction writes them, before the footer.
const std::string kAB = "AB[END]\n\n\n";
const std::string kB = "B[END]\n\n\n";

// Builds the expected form of one listed text. Each pointer line brings its own leading newline,
// so the newline after them is the one takePointers writes, and the last two are those
// readTextBlock adds after the text. The range ends one past the last byte read.
std::string textBlock(const std::string& header, const std::string& lines, const std::string& body,
                      const std::string& range) {
  return "\n//[" + header + "]" + lines + "\n" + body + footer(range) + "\n\n";
}

// The form writeTrap gives a trapped rewind entry: an address without a text number and no pointer
// lines, then a body and ending like those of a listed text.
std::string codeBlock(const std::string& address, const std::string& body,
                      const std::string& range) {
  return "\n//[" + address + " - CODE]\n" + body + footer(range) + "\n\n";
}

// Two pointers share the text at 0x1200 and are added out of order, yet the listing has $100
// before $104 under one header. Text numbers count pointers, not texts: 0x1200 uses up 0 and 1, so
// the next header shows 0002.
TEST(DumpPass, WritesEachTextOnceWithAllItsPointers) {
  DumpRig rig;
  rig.loadImage(0x1300, {{0x1200, std::string("AB\0", 3)}, {0x1210, std::string("B\0", 2)}});
  rig.addText({.pointer = 0x104, .text = 0x1200, .label = "B"});
  rig.addText({.pointer = 0x108, .text = 0x1210, .label = "C"});
  rig.addText({.pointer = 0x100, .text = 0x1200, .label = "A"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(),
            textBlock("001200 = 0000", "\n#WRITE(A, $100)\n#WRITE(B, $104)", kAB, "001200-001203") +
                textBlock("001210 = 0002", "\n#WRITE(C, $108)", kB, "001210-001212"));
  // endPass sets pendingTexts to 0 whatever it held, so the empty console, not the zero checked
  // below, shows that each entry was counted off exactly once.
  EXPECT_EQ(rig.consoleText(), "");
  EXPECT_EQ(rig.io.exitStatus, 0);
  // dumpStep returns false on the sentinel before it calls take(), so one entry is left. A caller
  // that reuses the list must clear it first.
  EXPECT_EQ(rig.state.textList.size(), 1u) << "the sentinel stays";
  EXPECT_EQ(rig.state.pendingTexts, 0);
  EXPECT_EQ(rig.state.bankLow[0], 0x1200);
  // The high end is the read position after the text: 0x1210 plus the two bytes of "B\0" gives
  // 0x1212.
  EXPECT_EQ(rig.state.bankHigh[0], 0x1212);
  EXPECT_TRUE(rig.state.written.test(0x1210));
}

// Table entries print an offset, not an address: pointer 0x1008 with base 0x1000, stride 4 and
// scale 2 gives 8 / 4 * 2 = 4. A negative offset is printed as its 32-bit pattern, so -4 becomes
// $FFFFFFFC. With fixed strings the jump line belongs to the first entry's pointer; if that entry
// has none, the later entries still get their lines but no jump is written.
TEST(DumpPass, PointerLineForms) {
  struct Case {
    const char* name;
    bool fixedString;
    std::vector<EntryFields> entries;  // all to the text at 0x1200
    std::string lines;
  } cases[] = {
      {"plain", 0, {{.pointer = 0x100, .text = 0x1200, .label = "A"}}, "\n#WRITE(A, $100)"},
      {"table",
       0,
       {{.pointer = 0x1008,
         .text = 0x1200,
         .label = "T",
         .tableBase = 0x1000,
         .stride = 4,
         .scale = 2}},
       "\n#WRITEOFS(T, $4)"},
      {"table, negative offset",
       0,
       {{.pointer = 0xFFC,
         .text = 0x1200,
         .label = "T",
         .tableBase = 0x1000,
         .stride = 4,
         .scale = 4}},
       "\n#WRITEOFS(T, $FFFFFFFC)"},
      {"table, stride 0",
       0,
       {{.pointer = 0x1008, .text = 0x1200, .label = "T", .tableBase = 0x1000}},
       "\n#WRITEOFS(T, $0)"},
      {"plain then table",
       0,
       {{.pointer = 0x100, .text = 0x1200, .label = "A"},
        {.pointer = 0x1008,
         .text = 0x1200,
         .label = "T",
         .tableBase = 0x1000,
         .stride = 4,
         .scale = 2}},
       "\n#WRITE(A, $100)\n#WRITEOFS(T, $4)"},
      {"pointer above 0x7FFFFFFF",
       0,
       {{.pointer = INT32_MIN, .text = 0x1200, .label = "N"}},
       "\n#WRITE(N, $80000000)"},
      {"no pointer", 0, {{.pointer = kNone, .text = 0x1200}}, ""},
      {"no pointer, fixed", 1, {{.pointer = kNone, .text = 0x1200}}, ""},
      {"fixed: jump first, label-first lines after, tables ignored",
       1,
       {{.pointer = 0x100, .text = 0x1200, .label = "A"},
        {.pointer = 0x104, .text = 0x1200, .label = "B", .tableBase = 0, .stride = 4, .scale = 4}},
       "\n#JMP($1200)\n#WRITE($100, A)\n#WRITE(B, $104)"},
      {"fixed: a first entry without pointer gives no jump",
       1,
       {{.pointer = kNone, .text = 0x1200}, {.pointer = 0x104, .text = 0x1200, .label = "B"}},
       "\n#WRITE(B, $104)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpRig rig;
    // In this mode readTextBlock seeks and notes the range but extracts nothing, so neither a body
    // nor a footer stands between the pointer lines and the closing newlines.
    rig.state.dumpMode = DumpMode::kNoText;
    rig.state.fixedString = c.fixedString;
    for (const EntryFields& fields : c.entries) rig.addText(fields);
    rig.addSentinel();
    dumpPass(rig.state, rig.env);
    EXPECT_EQ(rig.output(), "\n//[001200 = 0000]" + c.lines + "\n\n\n") << c.name;
  }
}

// The offset is (pointer - base) / stride * scale, kept to 32 bits. Plain signed arithmetic would
// be undefined for the overflowing rows and for stride 0, so a change to tableOffset must keep
// these results exactly.
TEST(TableOffset, WrapsAndTruncatesLikeSigned32BitArithmetic) {
  struct Case {
    // Division drops the fraction toward zero: 6 / 4 * 4 gives 4, and -7 / 2 gives -3. Overflow
    // wraps: 0x7FFFFFFF - (-2) becomes INT32_MIN + 1, and 0x40000000 * 4 becomes 0. A stride of 0
    // gives offset 0.
    int32_t pointer, base, stride, scale, offset;
  } cases[] = {
      {0x1008, 0x1000, 4, 2, 4},
      {0x1006, 0x1000, 4, 4, 4},
      {0xFFC, 0x1000, 4, 4, -4},
      {-7, 0, 2, 1, -3},
      {0x1008, 0x1000, 0, 4, 0},
      {INT32_MIN, 0, -1, 1, INT32_MIN},
      {0x7FFFFFFF, -2, 1, 1, INT32_MIN + 1},
      {0x40000000, 0, 1, 4, 0},
  };
  for (const Case& c : cases) {
    PointerEntry entry = makeEntry({.pointer = c.pointer,
                                    .text = 0,
                                    .tableBase = c.base,
                                    .stride = c.stride,
                                    .scale = c.scale});
    EXPECT_EQ(tableOffset(entry), c.offset) << c.pointer << " " << c.base << " " << c.stride;
  }
}

// Reading "AB\0" at 0x10 leaves the read position at 0x13. The entry at 0x12 is behind it and is
// missed; the one at 0x13 is level with it and is still written, because only a strictly greater
// position counts. The missed entry uses up no text number, so N gets 0001, but it does fail the
// run.
TEST(DumpPass, TextBehindTheReadPositionIsMissed) {
  DumpRig rig;
  rig.loadImage(0x40, {{0x10, std::string("AB\0B\0", 5)}});
  rig.addText({.pointer = 0x200, .text = 0x10, .label = "A"});
  rig.addText({.pointer = 0x204, .text = 0x12, .label = "M"});
  rig.addText({.pointer = 0x208, .text = 0x13, .label = "N"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(), textBlock("000010 = 0000", "\n#WRITE(A, $200)", kAB, "000010-000013") +
                              textBlock("000013 = 0001", "\n#WRITE(N, $208)", kB, "000013-000015"));
  EXPECT_EQ(rig.consoleText(), "\n[*** MISS DUMP] 204 -> 12");
  EXPECT_EQ(rig.io.exitStatus, -1);
  EXPECT_EQ(rig.state.pendingTexts, 0);
}

// Both pointers to the old text are reported one by one, because dumpStep returns on a duplicate
// before takePointers can gather them. Duplicates use up no text number, so Z is 0000, and unlike
// missed texts they leave the exit status at 0.
TEST(DumpPass, ALaterPassReportsTextsWrittenBeforeAsDuplicates) {
  DumpRig rig;
  rig.loadImage(0x40, {{0x10, std::string("AB\0B\0", 5)}});
  rig.addText({.pointer = 0x200, .text = 0x10, .label = "A"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  // Removes the sentinel left by the first pass, which would otherwise share the list with the new
  // one.
  rig.state.textList.clear();
  size_t firstPass = rig.output().size();

  // Without this the position would still be 0x13, and the entries at 0x10 would be reported as
  // missed before the written marks were even asked.
  rig.rom.seek(0);  // as the pointer commands leave it
  rig.addText({.pointer = 0x300, .text = 0x10, .label = "X"});
  rig.addText({.pointer = 0x304, .text = 0x10, .label = "Y"});
  rig.addText({.pointer = 0x308, .text = 0x13, .label = "Z"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output().substr(firstPass),
            textBlock("000013 = 0000", "\n#WRITE(Z, $308)", kB, "000013-000015"));
  EXPECT_EQ(rig.consoleText(),
            "\n@@@ [DUPLICATE] 000300 -> 000010\n@@@ [DUPLICATE] 000304 -> 000010");
  EXPECT_EQ(rig.io.exitStatus, 0);
  EXPECT_EQ(rig.state.pendingTexts, 0);
}

// A real entry at the sentinel's address ends the pass just as the sentinel does. Of the three
// texts only A is taken, which leaves a count of 2 to report, and S, T and the sentinel stay in
// the list. The report alone does not change the exit status.
TEST(DumpPass, EndsAtTheSentinelAddressAndCountsWhatWasLeft) {
  DumpRig rig;
  rig.state.dumpMode = DumpMode::kNoText;
  rig.addText({.pointer = 0x100, .text = 0x10, .label = "A"});
  rig.addText({.pointer = 0x104, .text = kSentinelAddress, .label = "S"});
  rig.addText({.pointer = 0x108, .text = kSentinelAddress, .label = "T"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(), "\n//[000010 = 0000]\n#WRITE(A, $100)\n\n\n");
  EXPECT_EQ(rig.consoleText(), "\n[FAIL-SAFE] Bad text count = 2");
  EXPECT_EQ(rig.io.exitStatus, 0);
  EXPECT_EQ(rig.state.pendingTexts, 0);
  EXPECT_EQ(rig.state.textList.size(), 3u);
}

TEST(DumpPass, WarnLineAtTheEndUnlessTextsAreFixed) {
  struct Case {
    bool warnString, fixedString;
    bool warned;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "warn " << c.warnString << ", fixed " << c.fixedString);
    DumpRig rig;
    rig.state.warnString = c.warnString;
    rig.state.fixedString = c.fixedString;
    // The text starts at 0x1231 and is three bytes long, so the pass ends at 0x1234, the address
    // the warn line carries twice.
    rig.loadImage(0x1240, {{0x1231, std::string("AB\0", 3)}});
    rig.addText({.pointer = kNone, .text = 0x1231});
    rig.addSentinel();
    dumpPass(rig.state, rig.env);
    std::string warn = "\n#WARN($1234, \"1234\")\n\n";
    std::string out = rig.output();
    // A shorter output would make the subtraction below wrap around and substr throw, so the test
    // stops here instead.
    ASSERT_GE(out.size(), warn.size());
    EXPECT_EQ(out.substr(out.size() - warn.size()) == warn, c.warned)
        << c.warnString << c.fixedString;
  }
}

TEST(DumpPass, KeepsBankRangesOnlyForBanksItHas) {
  DumpRig rig;
  // Twenty letters and an end code, 0x15 bytes in all: from 0xFFF0 the text runs to 0x10005,
  // across a bank border.
  std::string across(0x15, 'A');
  across.back() = '\0';
  rig.loadImage(0x10010, {{0xFFF0, across}});
  rig.addText({.pointer = kNone, .text = 0xFFF0});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  // The start counts for the bank it lies in and the end for its own, so bank 0 gets only a low
  // and bank 1 only a high. The other halves keep their starting values, kSentinelAddress and 0.
  EXPECT_EQ(rig.state.bankLow[0], 0xFFF0);
  EXPECT_EQ(rig.state.bankHigh[0], 0);
  EXPECT_EQ(rig.state.bankLow[1], kSentinelAddress);
  EXPECT_EQ(rig.state.bankHigh[1], 0x10005);

  DumpRig u;
  u.state.dumpMode = DumpMode::kNoText;
  u.addText({.pointer = kNone, .text = 0x20000});
  // The first address past bank FF: shifted right by 16 it gives 256, one beyond the arrays, so it
  // must be listed without being noted.
  u.addText({.pointer = kNone, .text = 0x1000000});
  u.addSentinel();
  dumpPass(u.state, u.env);
  EXPECT_EQ(u.state.bankLow[2], 0x20000);
  EXPECT_EQ(u.state.bankHigh[2], 0x20000);
  for (size_t bank = 0; bank < 256; ++bank) {
    if (bank == 2) continue;
    EXPECT_EQ(u.state.bankLow[bank], kSentinelAddress) << bank;
    EXPECT_EQ(u.state.bankHigh[bank], 0) << bank;
  }
  // An address without a written-text flag is written again by a later pass.
  u.state.textList.clear();
  u.addText({.pointer = kNone, .text = 0x1000000});
  u.addSentinel();
  dumpPass(u.state, u.env);
  EXPECT_EQ(u.consoleText(), "");
  EXPECT_TRUE(u.output().ends_with("\n\n\n\n//[1000000 = 0000]\n\n\n"));
}

// At read position 0 nothing can be resolved yet, so the entry is trapped and its text read up to
// 0x803. It stays in the list, and the next step resolves at 0x802, finds 0x800 already passed,
// and drops the entry with an abort report that fails the run.
TEST(DumpPass, RewindEntriesBeforeATextAreTrappedAsCode) {
  DumpRig rig;
  rig.loadImage(0x1100, {{0x800, std::string("AB\0", 3)}, {0x1000, std::string("B\0", 2)}});
  rig.addRewind({.pointer = 0x2000, .text = 0x800});
  rig.addText({.pointer = 0x100, .text = 0x1000, .label = "T"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(), codeBlock("000800", kAB, "000800-000803") +
                              textBlock("001000 = 0000", "\n#WRITE(T, $100)", kB, "001000-001002"));
  EXPECT_EQ(rig.consoleText(),
            "\n[TRAP CODE = -1] 002000 -> 000800 (@ 000000)"
            "\n[*** ABORT WRITE REWIND = -1] 002000 -> 000800 (@ 000803)");
  EXPECT_EQ(rig.io.exitStatus, -1);
  EXPECT_TRUE(rig.state.rewindList.empty());
  // A code block is not marked as written, so a later text entry at the same address would not
  // count as a duplicate. Its range is still noted, since traps read through readTextBlock too.
  EXPECT_FALSE(rig.state.written.test(0x800));
  EXPECT_EQ(rig.state.bankLow[0], 0x800);
}

// After one byte the read position is 0x801, and resolution looks one byte back, at exactly 0x800.
// The entry therefore matches instead of being passed, and gets its #EMBWRITE line.
TEST(DumpPass, AOneByteCodeTextSettlesAsEmbeddedPointer) {
  DumpRig rig;
  // A start other than 0 shows that the number comes from the run-wide counter, not from the
  // entry's serial, which the trap report gives as -1.
  rig.state.embWriteNumber = 3;
  rig.loadImage(0x1100, {{0x800, std::string(1, '\0')}, {0x1000, std::string("B\0", 2)}});
  rig.addRewind({.pointer = 0x2000, .text = 0x800});
  rig.addText({.pointer = 0x100, .text = 0x1000, .label = "T"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(), codeBlock("000800", "[END]\n\n\n", "000800-000801") + "\n#EMBWRITE(3)\n" +
                              textBlock("001000 = 0000", "\n#WRITE(T, $100)", kB, "001000-001002"));
  EXPECT_EQ(rig.consoleText(),
            "\n[TRAP CODE = -1] 002000 -> 000800 (@ 000000)"
            "\n[WRITE REWIND = 3] 002000 -> 000800 (@ 000801)");
  EXPECT_EQ(rig.io.exitStatus, 0);
  EXPECT_EQ(rig.state.embWriteNumber, 4);
}

// With nothing read the position stays on the trapped address, so looking one byte back (0x7FF for
// 0x800) would not remove the entry. writeTrap has to drop it itself, or the same trap would
// repeat without end. The entry at 0x3000 is still written because dumpStep tries traps before it
// checks for the sentinel.
TEST(DumpPass, UnreadTrapsAreWrittenOnceAndLeaveTheList) {
  DumpRig rig;
  rig.state.dumpMode = DumpMode::kNoText;
  rig.addRewind({.pointer = 0x2000, .text = 0x800});
  rig.addRewind({.pointer = 0x2004, .text = 0x900});
  rig.addRewind({.pointer = 0x2008, .text = 0x3000});  // behind the last text: trapped at the end
  rig.addText({.pointer = 0x100, .text = 0x1000, .label = "T"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(),
            "\n//[000800 - CODE]\n\n\n\n//[000900 - CODE]\n\n\n"
            "\n//[001000 = 0000]\n#WRITE(T, $100)\n\n\n\n//[003000 - CODE]\n\n\n");
  EXPECT_EQ(rig.consoleText(),
            "\n[TRAP CODE = -1] 002000 -> 000800 (@ 000000)"
            "\n[TRAP CODE = -1] 002004 -> 000900 (@ 000800)"
            "\n[TRAP CODE = -1] 002008 -> 003000 (@ 001000)");
  EXPECT_TRUE(rig.state.rewindList.empty());
  EXPECT_EQ(rig.io.exitStatus, 0);
}

// The address past the image still lies in bank 0 and sets both its ends to 0x5000, while -5 lies
// in no bank and leaves the ranges as they were. In both cases the failed read sets the exit
// status, and writeTrap removes the entry.
TEST(DumpPass, TrapsOutsideTheImageEndAndTouchNothingOutsideTheArrays) {
  struct Case {
    int32_t text;
    int32_t bankLow0, bankHigh0;
  } cases[] = {{0x5000, 0x5000, 0x5000}, {-5, kSentinelAddress, 0}};
  for (const Case& c : cases) {
    DumpRig rig;
    rig.loadImage(0x100, {});
    rig.addRewind({.pointer = 0x10, .text = c.text});
    rig.addSentinel();
    dumpPass(rig.state, rig.env);
    std::string out = rig.output();
    EXPECT_NE(out.find(" - CODE]"), std::string::npos) << c.text;
    // First and last match being the same means exactly one code block. The check above is needed
    // too, since two failed searches would also compare equal.
    EXPECT_EQ(out.find(" - CODE]"), out.rfind(" - CODE]")) << c.text;
    EXPECT_TRUE(rig.state.rewindList.empty()) << c.text;
    EXPECT_EQ(rig.io.exitStatus, -1) << c.text;
    EXPECT_EQ(rig.state.bankLow[0], c.bankLow0) << c.text;
    EXPECT_EQ(rig.state.bankHigh[0], c.bankHigh0) << c.text;
  }
}

// The entry at 0x11 points inside the first text. It is not before 0x10, so it is not trapped
// there, and when the second text comes up the position is 0x13: resolving at 0x12 drops the entry
// before it could be trapped.
TEST(DumpPass, ARewindEntryLeftBehindIsDroppedWithoutACodeBlock) {
  DumpRig rig;
  rig.loadImage(0x40, {{0x10, std::string("AB\0", 3)}, {0x20, std::string("B\0", 2)}});
  rig.addText({.pointer = 0x200, .text = 0x10, .label = "A"});
  rig.addRewind({.pointer = 0x2000, .text = 0x11});
  rig.addText({.pointer = 0x204, .text = 0x20, .label = "B"});
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.output(), textBlock("000010 = 0000", "\n#WRITE(A, $200)", kAB, "000010-000013") +
                              textBlock("000020 = 0001", "\n#WRITE(B, $204)", kB, "000020-000022"));
  EXPECT_EQ(rig.consoleText(), "\n[*** ABORT WRITE REWIND = -1] 002000 -> 000011 (@ 000013)");
  EXPECT_EQ(rig.io.exitStatus, -1);
}

// How fast this goes is the benchmark's business (scripts/bench.sh); here only what is listed.
TEST(DumpPass, AMillionPointersAreListedOncePerText) {
  constexpr int kTexts = 100000;
  constexpr int kPointers = 1000000;
  std::string image;
  for (int i = 0; i < kTexts; ++i) image += std::string("AB\0", 3);
  DumpRig rig;
  rig.rom.loadBytes(image);
  // The fixed seed gives the same entries on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<PointerEntry> entries;
  // Random choice may leave some texts without a pointer, so the expected number of headers is
  // taken from what was really chosen.
  std::vector<bool> pointedTo(kTexts);
  for (int i = 0; i < kPointers; ++i) {
    int text = static_cast<int>(random() % kTexts);
    pointedTo[static_cast<size_t>(text)] = true;
    // Each text is three bytes long, so text i starts at i * 3, right where the one before it
    // ends. The read position can thus reach the next text but not pass it, and none is missed.
    entries.push_back(makeEntry({.pointer = 0x400000 + i * 4, .text = text * 3, .label = "p"}));
  }
  for (const PointerEntry& entry : entries) rig.state.textList.insertByText(entry);
  // The entries go straight into the list here, so the count must be set by hand; otherwise
  // endPass would report a bad text count.
  rig.state.pendingTexts = kPointers;
  rig.addSentinel();
  dumpPass(rig.state, rig.env);
  EXPECT_EQ(rig.consoleText(), "");
  EXPECT_EQ(rig.state.pendingTexts, 0);
  // One number per pointer, including those gathered under a header that already stands.
  EXPECT_EQ(rig.state.textNumber, kPointers);
  std::string out = rig.output();
  // A text header holds one equals sign, so counting the signs counts the headers without parsing
  // the listing.
  auto headers = std::count(out.begin(), out.end(), '=');
  EXPECT_EQ(headers, std::count(pointedTo.begin(), pointedTo.end(), true));
}

}  // namespace
