/*
 * Runs small scripts through the ScriptTest fixture and checks what the loading and pointer
 * commands leave behind. Tests of the lists keep the run's state and drain a list to compare its
 * entries; the others look at the exit status, the console output and the listing file. The last
 * test needs a Linux path whose reads fail, so it is built only there.
 */
#include "testing/script_rig.h"

namespace {

using LoadCommandsTest = ScriptTest;

struct Expected {
  int32_t serial;
  int32_t pointer;
  int32_t text;
  const char* label;
  int32_t tableBase;
  int32_t stride;
  int32_t scale;
};

// Compares by position, so the expected entries stand in the order the list drains in, not in
// script order: by text address, then by pointer address. The size is asserted first because the
// loop indexes expected with the positions of entries.
void expectEntries(PointerList& list, const std::vector<Expected>& expected) {
  std::vector<PointerEntry> entries = drain(list);
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const PointerEntry& e = entries[i];
    const Expected& x = expected[i];
    EXPECT_EQ(e.serial, x.serial) << i;
    EXPECT_EQ(e.pointerAddress, x.pointer) << i;
    EXPECT_EQ(e.textAddress, x.text) << i;
    EXPECT_EQ(e.labelText(), x.label) << i;
    EXPECT_EQ(e.tableBase, x.tableBase) << i;
    EXPECT_EQ(e.pointerStride, x.stride) << i;
    EXPECT_EQ(e.offsetScale, x.scale) << i;
  }
}

// In the first case the text is 10300 - 200 = 10100. In the second, base 8000 plus index 10 puts
// the first logical pointer at 8010, and each line adds the stride of 2; the line with the bad
// operand still uses up 8014 and serial 2, so the last one lands on 8016. Text 8 under an offset
// of 10 becomes -8, and an offset of 80000000 wraps instead of failing.
TEST_F(LoadCommandsTest, PointerLinesBuildEntriesFromTheScriptState) {
  struct Case {
    const char* script;
    std::vector<Expected> entries;
    int32_t pending;
  } cases[] = {
      {"RAW_OFFSET 200\nRAW 1000 10300 a\n", {{0, 0x1000, 0x10100, "a", 0, 4, 4}}, 1},
      {"BASE_SET 8000 2 2\nRAW_INDEX 10\nRAW_LOGICAL 0 9000 a\nRAW_LOGICAL 0 9100 b\n"
       "RAW_LOGICAL x 9200 c\nRAW_LOGICAL 0 9300 d\n",
       {{2, 0x8014, 0, "", 0x8000, 2, 2},  // a first operand that fails ends the matching
        {0, 0x8010, 0x9000, "a", 0x8000, 2, 2},
        {1, 0x8012, 0x9100, "b", 0x8000, 2, 2},
        {3, 0x8016, 0x9300, "d", 0x8000, 2, 2}},
       4},
      {"BASE_SET 0 2 8\nBASE_SET FFFFFFFF\nRAW 1 2\n", {{0, 1, 2, "", -1, 2, 8}}, 1},
      {"TABLE-32 1234 0 n m\nRAW 1 2 l\n", {{0, 1, 2, "l", 0x1234, 4, 4}}, 1},
      {"RAW\n\tRAW 5 6 t\n", {{0, 0, 0, "", 0, 4, 4}, {1, 0, 0, "", 0, 4, 4}}, 2},
      {"RAW_OFFSET 10\nRAW 0 8 under\n", {{0, 0, -8, "under", 0, 4, 4}}, 1},
      {"RAW_OFFSET 80000000\nRAW 0 1 wraps\n", {{0, 0, INT32_MIN + 1, "wraps", 0, 4, 4}}, 1},
      {"RAW 3 5 b\nRAW 1 5 a\nRAW 2 5 c\nRAW 0 4 z\n",
       {{3, 0, 4, "z", 0, 4, 4},
        {1, 1, 5, "a", 0, 4, 4},
        {2, 2, 5, "c", 0, 4, 4},
        {0, 3, 5, "b", 0, 4, 4}},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    auto state = runKeepingState(std::string("OUT_TEXT out.txt\n") + c.script);
    EXPECT_EQ(state->dump.pendingTexts, c.pending);
    expectEntries(state->dump.textList, c.entries);
    EXPECT_EQ(state->io.exitStatus, 0);
  }
}

TEST_F(LoadCommandsTest, LabelsAreCutTo39Characters) {
  std::string label(60, 'L');
  auto state = runKeepingState("RAW 1 2 " + label + "\n");
  EXPECT_EQ(drain(state->dump.textList).at(0).labelText(), label.substr(0, 39));
}

// The first two lines take serials 0 and 1 and have left the list by the end; the third gets 2, so
// a dump does not restart the count.
TEST_F(LoadCommandsTest, SerialNumbersGoOnAcrossDumps) {
  auto state = runKeepingState("OUT_TEXT out.txt\nRAW 0 5 a\nRAW 0 6 b\nDUMP_MODE 2\nRAW 0 7 c\n");
  expectEntries(state->dump.textList, {{2, 0, 7, "c", 0, 4, 4}});
}

// The long line has 260 zeros before its 1. The first piece takes 255 of them, and the remaining
// five join the 1, so the second piece reads as 000001 2 3 4. The last line, which has no LF, is
// expected to leave no entry. A missing file, a directory and an absent path add nothing and keep
// the exit status at 0.
TEST_F(LoadCommandsTest, RewindFilesFillTheRewindList) {
  write("rewind.txt",
        "; a comment\n\n 1 2 3 4\n// 5 6 7 8\n100 2000 0 0\r\n\t0x30 40 FFFFFFFF 7\n"
        "9 8\n" +
            std::string(260, '0') + "1 2 3 4\n1000 1000 1 1");
  auto state = runKeepingState("REWIND rewind.txt\nREWIND missing.txt\nREWIND .\nREWIND\n");
  std::vector<PointerEntry> entries = drain(state->dump.rewindList);
  struct Numbers {
    int32_t pointer, text;
  } expected[] = {
      {0, 0},  // the 255 zeros of the long line
      {1, 2},  // the rest of that line, a line of its own
      {9, 8},  // missing numbers are 0
      {0x30, 0x40}, {0x100, 0x2000},
  };
  ASSERT_EQ(entries.size(), std::size(expected));
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].serial, -1);
    EXPECT_EQ(entries[i].pointerAddress, expected[i].pointer) << i;
    EXPECT_EQ(entries[i].textAddress, expected[i].text) << i;
  }
  EXPECT_EQ(state->io.exitStatus, 0);
  EXPECT_EQ(out.text(), "");
}

TEST_F(LoadCommandsTest, ASecondImageReplacesTheFirst) {
  write("table.tbl", "41=A\n42=B\n00=[END]\n");
  // The length is given because a string built from the literal alone would stop at the zero byte,
  // which the table needs as [END]. Both images differ only in their letters, so the listing shows
  // which one was decoded.
  write("one.bin", std::string("AA\0", 3));
  write("two.bin", std::string("BB\0", 3));
  Outcome outcome =
      run("OUT_TEXT out.txt\nLOAD_TABLE table.tbl x y\nLOAD_ROM one.bin\nLOAD_ROM two.bin\n"
          "BASE_SET FFFFFFFF\nRAW 9 0 t\nDUMP\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(read("out.txt").find("\r\nBB[END]\r\n"), std::string::npos) << read("out.txt");
}

// The status of -1 records the failure, while the printed line in the listing proves that the
// script ran on.
TEST_F(LoadCommandsTest, ATableThatCannotBeOpenedIsReportedAndTheRunGoesOn) {
  Outcome outcome = run("OUT_TEXT out.txt\nLOAD_TABLE missing.tbl\nPRINT on\n");
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.out, "\nTable file not found: missing.tbl");
  EXPECT_EQ(read("out.txt"), "on\r\n");
}

}  // namespace

#if defined(__linux__)
namespace {

// A file that opens and whose every read fails (EIO): an input that cannot be read is
// reported by its kind and path and stops the run, never taken for an empty one. The stop
// puts in place what was written, without an END FILE block.
TEST_F(LoadCommandsTest, AFailedReadOfAnyInputStopsTheRun) {
  constexpr const char* kUnreadable = "/proc/self/mem";
  struct Case {
    const char* command;
    const char* err;
  };
  writeTwoTextGame();
  for (Case c : {Case{"LOAD_ROM ", "ERROR - cannot read ROM "},
                 Case{"LOAD_TABLE ", "ERROR - cannot read TABLE "},
                 Case{"REWIND ", "ERROR - cannot read REWIND "}}) {
    SCOPED_TRACE(c.command);
    // The commands behind the failing one would add a text to the listing, so finding just the
    // PRINT line there shows that none of them took effect.
    Outcome outcome = run(std::string("OUT_TEXT out.txt\nPRINT before\n") + c.command +
                          kUnreadable + "\nLOAD_ROM game.bin\nRAW 0 1200 a\nDUMP x\n");
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.err, std::string(c.err) + kUnreadable + "\n");
    EXPECT_EQ(outcome.charsRead, 1);
    EXPECT_EQ(read("out.txt"), "before\r\n");
  }
  // Here the script itself is the unreadable input, so there is no listing to check.
  Outcome script = runArgs({"DUMP_TEXT", kUnreadable});
  EXPECT_EQ(script.status, -1);
  EXPECT_EQ(script.err, std::string("ERROR - cannot read FILE ") + kUnreadable + "\n");
}

}  // namespace
#endif
