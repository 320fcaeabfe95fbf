/*
 * Runs small dump scripts against a game of two texts and compares the listing, the console output
 * and the state they leave. The first two tests check the bytes of the listing, once spelled out
 * line by line and then through block helpers for several commands. The last keeps the state after
 * the run, to see which settings a dump line changes and which it leaves alone.
 */
#include "testing/script_rig.h"

namespace {

class DumpCommandsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    writeTwoTextGame();
  }
  // Puts the three lines that a dump with texts needs in front of body: the output comes first,
  // because a dump command makes a fatal stop without one.
  static std::string withInputs(const std::string& body) {
    return "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\n" + body;
  }
};

const std::string kSlashes48(48, '/');
const std::string kSlashes47(47, '/');

// The block that closes each group. Its rule is 47 slashes, one fewer than the rule under a text,
// so the two constants are not interchangeable.
std::string endBlock(const std::string& name) {
  return "\n// END FILE " + name + "\n" + kSlashes47 + "\n\n";
}

// One dumped text: header holds the address line and the pointer lines, range the first and last
// address of the text, both inclusive. "AB[END]" at 1200 takes four bytes, hence 001200-001203.
std::string textBlock(const std::string& header, const std::string& text,
                      const std::string& range) {
  return header + "\n" + text + "\n\n\n\n//[" + range + "]\n" + kSlashes48 + "\n\n";
}

TEST_F(DumpCommandsTest, TheWholeListingOfOneText) {
  Outcome outcome = run(withInputs("BASE_SET FFFFFFFF 4 4\nRAW 100 1200 P1\nDUMP x\n"));
  const char* lines[] = {"",
                         "//[001200 = 0000]",
                         "#WRITE(P1, $100)",
                         "AB[END]",
                         "",
                         "",
                         "",
                         "//[001200-001203]",
                         kSlashes48.c_str(),
                         "",
                         "",
                         "// END FILE x",
                         kSlashes47.c_str(),
                         "",
                         ""};
  std::string expected;
  for (size_t i = 0; i < std::size(lines); ++i) {
    // The line end goes between elements only, so the empty last element makes the file end in CR
    // LF.
    expected += lines[i];
    if (i + 1 < std::size(lines)) expected += "\r\n";
  }
  EXPECT_EQ(read("out.txt"), expected);
  // The console gets the same closing block as the listing, but with plain LF, and then the bank
  // summary.
  EXPECT_EQ(outcome.out, endBlock("x") + "\n[00] 001200-001203");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// A table base of 0, the default, gives WRITEOFS, while FFFFFFFF is read as -1, no table, and
// gives WRITE. The second case queues 1210 before 1200 and still expects them in address order,
// numbered 0000 and 0001. The last dumps twice: the second group holds only P2, numbered from 0000
// again. DUMP_MODE 2 lists the pointer but neither text nor range.
TEST_F(DumpCommandsTest, VariantsOfTheListing) {
  struct Case {
    const char* body;
    std::string listing;
  } cases[] = {
      {"RAW 100 1200 P1\nDUMP x\n",
       textBlock("\n//[001200 = 0000]\n#WRITEOFS(P1, $100)", "AB[END]", "001200-001203") +
           endBlock("x")},
      {"BASE_SET FFFFFFFF\nRAW 104 1210 P2\nRAW 100 1200 P1\nDUMP part1\n",
       textBlock("\n//[001200 = 0000]\n#WRITE(P1, $100)", "AB[END]", "001200-001203") +
           textBlock("\n//[001210 = 0001]\n#WRITE(P2, $104)", "BA[END]", "001210-001213") +
           endBlock("part1")},
      {"DUMP\n", endBlock("")},
      {"BASE_SET FFFFFFFF\nRAW 100 1200 P1\nDUMP_MODE 2 x\n",
       "\n//[001200 = 0000]\n#WRITE(P1, $100)\n\n\n" + endBlock("x")},
      {"BASE_SET FFFFFFFF\nRAW 100 1200 P1\nDUMP_PC98 SJIS LSB\n",
       textBlock("\n//[001200 = 0000]\n#WRITE(P1, $100)", "AB[END]", "001200-001203") +
           endBlock("")},
      {"BASE_SET FFFFFFFF\nRAW 100 1200 P1\nDUMP x\nRAW 104 1210 P2\nDUMP y\n",
       textBlock("\n//[001200 = 0000]\n#WRITE(P1, $100)", "AB[END]", "001200-001203") +
           endBlock("x") +
           textBlock("\n//[001210 = 0000]\n#WRITE(P2, $104)", "BA[END]", "001210-001213") +
           endBlock("y")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Outcome outcome = run(withInputs(c.body));
    EXPECT_EQ(read("out.txt"), crlf(c.listing)) << c.body;
    EXPECT_EQ(outcome.status, 0) << c.body;
  }
}

TEST_F(DumpCommandsTest, DumpWordsSetTheModeCodeSetAndByteOrder) {
  struct Case {
    const char* line;
    DumpMode dumpMode;
    int32_t codeSet;
    int32_t byteOrder;
    const char* name;
  } cases[] = {
      {"DUMP_PC98 SJIS LSB\n", DumpMode::kTerminated, kSjis, kLsb, ""},
      {"DUMP_PC98 SHIFTJIS LSB\n", DumpMode::kTerminated, kJis, kLsb, ""},
      {"DUMP_PC98 JIS98 MSB\n", DumpMode::kTerminated, kJis98, kMsb, ""},
      {"DUMP_PC98\n", DumpMode::kTerminated, kJis, kLsb, ""},
      {"DUMP_PC98_MODE 1 JIS MSB part1\n", DumpMode::kFixedLength, kJis, kMsb, "part1"},
      {"DUMP_PC98_MODE 1 JIS\n", DumpMode::kFixedLength, kJis, kLsb, ""},
      {"DUMP_MODE 3 name\n", DumpMode::kNoText, kJis, kLsb, "name"},
      {"DUMP_MODE\n", DumpMode::kNoText, kJis, kLsb, ""},  // the mode stays as it was
      {"DUMP_MODE x y\n", DumpMode::kNoText, kJis, kLsb, ""},
      {"DUMP name\n", DumpMode::kTerminated, kJis, kLsb, "name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A first dump sets mode 7, which counts as kNoText, with JIS and LSB. A setting that the
    // tested line does not name must still hold these values afterwards: SHIFTJIS is no known code
    // set, so JIS stays. Plain DUMP and DUMP_PC98 set kTerminated themselves. In "DUMP_MODE x y"
    // the x is no number, so the mode stays and the name is expected empty.
    auto state =
        runKeepingState(std::string("OUT_TEXT out.txt\nDUMP_PC98_MODE 7 JIS LSB\n") + c.line);
    EXPECT_EQ(state->dump.dumpMode, c.dumpMode);
    EXPECT_EQ(state->code.codeSet, c.codeSet);
    EXPECT_EQ(state->code.byteOrder, c.byteOrder);
    EXPECT_TRUE(state->dump.textList.empty());
    state->closeFiles();
    // Two closing blocks are expected, the first with an empty name from the setup dump.
    EXPECT_EQ(read("out.txt"), crlf(endBlock("") + endBlock(c.name)));
  }
}

}  // namespace
