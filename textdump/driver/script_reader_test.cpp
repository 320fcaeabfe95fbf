#include "driver/script_reader.h"

#include "testing/script_rig.h"

namespace {

using ScriptReaderTest = ScriptTest;

TEST_F(ScriptReaderTest, CommandsThatWriteALine) {
  struct Case {
    const char* body;
    const char* stored;
  } cases[] = {
      {"PRINT hello\n", "hello\r\n"},
      {"PRINT\n", ""},
      {"PRINT  x\n", " x\r\n"},
      {"PRINT 100% %s\n", "100% %s\r\n"},
      {"JMP 1A2B\n", "\r\n#JMP($1A2B)"},
      {"JMP 0xffffffff\n", "\r\n#JMP($FFFFFFFF)"},
      {"JMP\n", "\r\n#JMP($0)"},
      {"TABLE-16 8000 12345 A B\n", "\r\n#PTRTBL(A, $12345, 2, B)"},
      {"TABLE-24 0 0x10 name other\n", "\r\n#PTRTBL(name, $10, 3, other)"},
      {"TABLE-32 0 0 first\n", "\r\n#PTRTBL(first, $0, 4, )"},
      {"TABLE-16\n", "\r\n#PTRTBL(, $0, 2, )"},
      {"\tJMP 12\n", "\r\n#JMP($0)"},  // a tab-led line finds its command, not its operands
      {"JMP 1 ; JMP 2\n", "\r\n#JMP($1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(outTextOf(c.body), c.stored) << c.body;
}

TEST_F(ScriptReaderTest, LinesThatAreSkippedOrIgnored) {
  const char* lines[] = {
      "; JMP 1\n",        " JMP 1\n",         "\n",      "\r\n",   "\rJMP 1\n", "// JMP 1\n",
      "//JMP 1\n",        "/RAW 100 200 a\n", "jmp 1\n", "JMP1\n", "RAW_\n",    "\t\n",
      "NOTHING at all\n", "PRINTX y\n",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(testing::PrintToString(std::string(line)));
    EXPECT_EQ(outTextOf(std::string(line) + "PRINT end\n"), "end\r\n") << line;
  }
}

TEST_F(ScriptReaderTest, WhereReadingTheScriptStops) {
  struct Case {
    std::string body;
    const char* stored;
  } cases[] = {
      {"PRINT a\nPRINT b", "a\r\n"},                         // the last line has no LF
      {"PRINT a\r\nPRINT b\r\n", "a\r\nb\r\n"},              // CR LF reads as LF
      {std::string("PRINT a\n\0PRINT b\n", 17), "a\r\n"},    // a zero byte ends the script
      {std::string("PRINT a\0b\nPRINT c\n", 18), "ac\r\n"},  // a line ends at its NUL
      {"PRINT a\n", "a\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(outTextOf(c.body), c.stored) << c.body;
}

TEST_F(ScriptReaderTest, LongLinesAreReadInPiecesOf511) {
  // The first piece ends after 511 characters; the rest is a line of its own.
  std::string first = "PRINT " + std::string(505, 'x');
  EXPECT_EQ(outTextOf(first + "JMP 5\n"), std::string(505, 'x') + "\r\n#JMP($5)");
  EXPECT_EQ(outTextOf(first + "\nJMP 6\n"), std::string(505, 'x') + "\r\n#JMP($6)");
}

TEST_F(ScriptReaderTest, TwoOutputTexts) {
  Outcome outcome = run("OUT_TEXT one.txt\nPRINT first\nOUT_TEXT two.txt\nPRINT second\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(read("one.txt"), "first\r\n");
  EXPECT_EQ(read("two.txt"), "second\r\n");
  write("two.txt", "old contents");
  run("OUT_TEXT two.txt\n");
  EXPECT_EQ(read("two.txt"), "") << "an existing output text is emptied";
  std::string longName = std::string(120, 'n') + ".txt";  // paths are taken whole
  EXPECT_EQ(run("OUT_TEXT " + longName + "\nPRINT whole\n").status, 0);
  EXPECT_EQ(read(longName), "whole\r\n");
}

TEST_F(ScriptReaderTest, FixedAndWarnStringKeepTheirValueWhenTheOperandIsMissing) {
  auto state = runKeepingState("FIXED_STRING 1\nWARN_STRING 0x10\nFIXED_STRING\nWARN_STRING x\n");
  EXPECT_TRUE(state->dump.fixedString);
  EXPECT_TRUE(state->dump.warnString);
}

TEST_F(ScriptReaderTest, BankSummaryListsTheBanksThatWereRead) {
  std::string text(15, 'A');
  text.push_back('\0');
  writeImage("game.bin", 0x30100,
             {{0x20000, text}, {0x100, std::string(1, '\0')}, {0x30000, std::string(1, '\0')}});
  write("table.tbl", "41=A\n00=[END]\n");
  std::string loads = "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\n";
  Outcome outcome = run(loads + "RAW 0 30000 c\nRAW 0 20000 b\nDUMP\nRAW 0 100 a\nDUMP\n");
  std::string endBlock = "\n// END FILE \n" + std::string(47, '/') + "\n\n";
  EXPECT_EQ(outcome.out,
            endBlock + endBlock + "\n[00] 000100-000101\n[02] 020000-020010\n[03] 030000-030001");
  EXPECT_EQ(run(loads + "RAW 0 100 a\n").out, "") << "no dump, no summary";
}

}  // namespace

namespace {

// A long script is read in chunks whose lines are found on the pool. Padded with comments
// to well past that size, a script must run exactly as it runs short: every kind of line,
// pieces of a long line, CR LF, a NUL inside a line, and a stop that leaves the lines after
// it unread.
TEST_F(ScriptReaderTest, ALongScriptRunsAsTheSameScriptShort) {
  writeImage("image.bin", 0x100, {{0x10, std::string("AB\0", 3)}, {0x20, std::string("B\0", 2)}});
  write("table.tbl", "41=A\n42=B\n00=[END]\n");
  write("rewind.txt", "300 21 0 0\n");
  const std::string body =
      "OUT_TEXT out.txt\n"
      "LOAD_ROM image.bin\n"
      "LOAD_TABLE table.tbl\n"
      "RAW 100 10 first\n"
      "RAW   0x104\t20 second extra\r\n"
      "RAW 108\n"
      "RAW\n"
      " RAW 10C 10 led_by_blank\n"
      "RAW 110 20 cut" +
      std::string("\0tail", 5) +
      "\n"
      "BASE_SET 200 4 2\n"
      "RAW_LOGICAL 0 10 in_table\n"
      "RAW_LOGICAL x 20 not_a_number\n"
      "PRINT " +
      std::string(600, 'p') +
      "\n"
      "DUMP first\n"
      "REWIND rewind.txt\n"
      "RAW 120 20 after\n"
      "DUMP_MODE 1 second\n";
  std::string padding;
  while (padding.size() < (size_t{3} << 20)) padding += "; a comment that pads the script\n";
  for (const char* ending : {"", "LOAD_ROM missing.bin\nPRINT never\n"}) {
    SCOPED_TRACE(ending);
    Outcome shortRun = run(body + ending);
    std::string shortText = read("out.txt");
    std::string padded = padding;
    padded += body;
    padded += padding;
    padded += ending;
    padded += padding;
    Outcome longRun = run(padded);
    EXPECT_EQ(longRun.status, shortRun.status);
    EXPECT_EQ(longRun.out, shortRun.out);
    EXPECT_EQ(longRun.err, shortRun.err);
    EXPECT_EQ(read("out.txt"), shortText);
  }
}

}  // namespace
