/*
 * Tests what CHECK prints and returns for small scripts, tables and images written to the current
 * folder, and what --explain adds to the console of DUMP_TEXT. The CHECK tests go mainly through
 * the fixture's check, which writes script.txt, runs the command and repeats the read in chunks.
 * It replaces no other file, so a test that needs its own table or image writes that first. The
 * --explain tests compare whole outputs instead: a plain run against an explained one, and one
 * thread against four.
 */
#include "driver/check_script.h"

#include <filesystem>
#include <set>

#include "driver/check_findings.h"
#include "testing/script_rig.h"

namespace {

namespace fs = std::filesystem;

class CheckScriptTest : public ScriptTest {
 protected:
  // Runs before each test, so a table.tbl or game.bin that one test overwrites does not reach the
  // next.
  void SetUp() override {
    ScriptTest::SetUp();
    writeTwoTextGame();
  }

  // CHECK on script, read line by line; the same read in chunks of every size must say
  // the same.
  static Outcome check(std::string_view script) {
    write("script.txt", script);
    Outcome outcome = runArgs({"CHECK", "script.txt"});
    // A chunk of 1 or 7 bytes is shorter than the commands, so lines have to be put together
    // across chunk borders; 4096 holds a short script whole.
    for (size_t chunkSize : {1, 7, 64, 4096}) {
      MemorySink out, err;
      Console console{out, err, [] { return -1; }};
      Tuning tuning;
      // With 0 even the shortest script is read in chunks; the default threshold would leave the
      // size to decide.
      tuning.chunkedFrom = 0;
      tuning.chunkSize = chunkSize;
      tuning.poolFillFrom = chunkSize == 7 ? 1 : tuning.poolFillFrom;  // pointer lines on the pool
      int status = checkScript("script.txt", console, tuning);
      // EXPECT rather than ASSERT lets the remaining sizes run after a mismatch, and the message
      // names the size that differs.
      EXPECT_EQ(status, outcome.status) << "chunks of " << chunkSize;
      EXPECT_EQ(out.text(), outcome.out) << "chunks of " << chunkSize;
    }
    // This is the outcome of the command itself. The loop compares status and output with it but
    // not the error text.
    return outcome;
  }
};

const std::string kInputs = "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\n";
const std::string kClean = kInputs + "RAW 10 1200 a\nRAW 14 1210 b\nDUMP x\n";

TEST_F(CheckScriptTest, ACleanScriptHasNoFindingAndWritesNoFile) {
  Outcome outcome = check(kClean);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "no findings\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(fs::exists("out.txt"));
}

// Each script holds one mistake, which CHECK finds on its line.
TEST_F(CheckScriptTest, FindsEachMistakeOnItsLine) {
  // The case with "REWIND folder" needs a folder of that name; without it the finding would be
  // about a missing file.
  fs::create_directory("folder");
  struct Case {
    std::string script;
    // Counted from 1 over the whole script, the lines of kInputs or kClean included.
    int64_t line;
    const char* says;
    int findings = 1;
  } cases[] = {
      {kInputs + "RAW_OFSET 3BC0\n" + "RAW 10 1200 a\nDUMP x\n", 4, "did you mean RAW_OFFSET?"},
      {kInputs + "raw 10 1200 a\nRAW 14 1210 b\nDUMP x\n", 4, "commands are upper case: RAW"},
      {kInputs + " RAW 10 1200 a\nRAW 14 1210 b\nDUMP x\n", 4, "begins with a blank"},
      {kInputs + "\tRAW_OFFSET 10\nRAW 14 1210 b\nDUMP x\n", 4, "with none of its operands read"},
      {kInputs + "RAW 10\nRAW 14 1210 b\nDUMP x\n", 4, "RAW needs 2 operands, 1 given"},
      {kInputs + "RAW 10 X a\nRAW 14 1210 b\nDUMP x\n", 4, "operand 2 of RAW cannot be read"},
      {kInputs + "RAW 10 1200 a b\nRAW 14 1210 b\nDUMP x\n", 4, "DUMP_TEXT ignores \"b\""},
      {kInputs + "JMP 123456789\nRAW 14 1210 b\nDUMP x\n", 4, "does not fit in 32 bits"},
      {kInputs + "RAW 10 1200 a\nDUMP x", 5, "the last line has no line end", 2},
      {"\xEF\xBB\xBF" + kClean, 1, "byte-order mark"},
      {"OUT_TEXT out.txt\nLOAD_ROM game.bin  \nLOAD_TABLE table.tbl\nRAW 10 1200 a\nDUMP x\n", 2,
       "ends in blanks, which are part of it; without them it names a file"},
      {kInputs + "LOAD_TABLE missing.tbl\nRAW 10 1200 a\nDUMP x\n", 4, "does not exist"},
      {kInputs + "REWIND folder\nRAW 10 1200 a\nDUMP x\n", 4, "is a folder"},
      {kInputs + "OUT_TEXT table.tbl\nRAW 10 1200 a\nDUMP x\n", 4, "is an input of the run"},
      {"OUT_TEXT game.bin\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\nRAW 10 1200 a\nDUMP x\n", 2,
       "the output text of line 1 is read here"},
      {kClean + "RAW 18 1200 c\n", 7, "after the last dump command"},
      {kClean + "DUMP y\n", 7, "has no pointer line before it"},
      {kInputs + "RAW_OFFSET 2000\nRAW 10 1200 a\nDUMP x\n", 5, "after RAW_OFFSET 2000"},
      {kInputs + "RAW 5000 1200 a\nRAW 14 1210 b\nDUMP x\n", 4, "pointer address 5000 lies"},
      {kInputs + "RAW 10 1200 a\nRAW 14 1201 b\nDUMP x\n", 5, "begins inside the text at 1200"},
      {kInputs + "RAW 10 1200 a\nRAW 10 1200 a\nDUMP x\n", 5, "repeats line 4"},
      {kInputs + "RAW 10 12FE a\nDUMP x\n", 4, "runs past the end of the image"},
      {kClean + "RAW 18 1200 c\nDUMP y\n", 7, "listed by an earlier dump command"},
      {kInputs + std::string("RAW 10 1200 a\n\0RAW 14 1210 b\nDUMP x\n", 36), 5, "zero byte"},
      {"LOAD_ROM game.bin\nRAW 10 1200 a\nDUMP x\n", 3, "DUMP_TEXT stops here with \"ERROR"},
      {kInputs + "JMP 1 " + std::string(600, 'x') + "\nRAW 10 1200 a\nDUMP x\n", 4,
       "longer than 511 characters", 2},
      {"OUT_TEXT out.txt\r\nLOAD_ROM game.bin\r\nLOAD_TABLE table.tbl\r\nRAW 10 1200 a\r\n"
       "RAW_OFSET 4\r\nDUMP x\r\n",
       5, "did you mean RAW_OFFSET?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.script));
    Outcome outcome = check(c.script);
    EXPECT_EQ(outcome.status, 1);
    std::string where = "script.txt:" + std::to_string(c.line) + ": ";
    size_t at = outcome.out.find(where);
    ASSERT_NE(at, std::string::npos) << outcome.out;
    // The search starts at the finding's place, so words printed for an earlier line cannot
    // satisfy the case.
    EXPECT_NE(outcome.out.find(c.says, at), std::string::npos) << outcome.out;
    // The leading line end makes the count exact: "12 findings" does not end in "\n2 findings\n".
    // A case with 2 thus fails if either finding is lost or a third appears.
    std::string count = c.findings == 1 ? "\n1 finding\n" : "\n2 findings\n";
    EXPECT_TRUE(outcome.out.ends_with(count)) << outcome.out;
    EXPECT_FALSE(fs::exists("out.txt"));
  }
}

TEST_F(CheckScriptTest, FindsWhatTheTableIgnores) {
  struct Case {
    std::string table;
    int line;
    const char* says;
  } cases[] = {
      {"41=A\n 42=B\n00=[END]\n", 2, "begins with white space: ignored"},
      {"41=A\n4=B\n00=[END]\n", 2, "has no \"=\""},
      {"41=A\nZZ=B\n00=[END]\n", 2, "not hexadecimal"},
      {"41=A\n00041=B\n00=[END]\n", 2, "has no \"=\""},
      {"41=A\n42=B\n41=C\n00=[END]\n", 3, "was given on line 1 too"},
      {"41=\xE3\x81\x82\n42=\x82\xA0\n00=[END]\n", 2, "in UTF-8 (from line 1)"},
      {"41=" + std::string(40, 'x') + "\n42=B\n00=[END]\n", 1, "longer than 39 bytes"},
  };
  // The script stays kClean throughout, so status 1 can come only from the table that the case
  // writes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    write("table.tbl", c.table);
    Outcome outcome = check(kClean);
    EXPECT_EQ(outcome.status, 1);
    // A table finding carries two line numbers: that of LOAD_TABLE in the script, which is 3 in
    // kInputs, and that of the entry within the table.
    std::string says = "the table \"table.tbl\", line " + std::to_string(c.line) + ": ";
    EXPECT_NE(outcome.out.find("script.txt:3: " + says), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(c.says), std::string::npos) << outcome.out;
  }
}

TEST_F(CheckScriptTest, CountsTheCodesTheDumpWillReport) {
  // C is the code without a table entry: once in the text at 1200 and twice in the one at 1210,
  // which makes the 3 of the note. The explicit lengths keep the zero byte that ends each text.
  writeImage("game.bin", 0x1300,
             {{0x1200, std::string("AC\0", 3)}, {0x1210, std::string("BCC\0", 4)}});
  // A note is no finding: the last line still says so, and the status stays 0.
  const std::string said =
      "script.txt: note: DUMP_TEXT will report 3 code(s) not in the table as \"JIS98 code "
      "=\", the first in the text at 1200 (\"label\")\nno findings\n";
  // Two blanks: not of the common shape a glance reads.
  std::string clean = kInputs + "RAW  10 1200 label\nRAW 14 1210 b\nDUMP x\n";
  Outcome outcome = check(clean);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, said);
  // Its lines with CR LF: a chunk keeps them apart from its bytes, labels too.
  std::string crlf;
  // Each LF becomes CR LF and other characters stay. The note must not change, so no CR may end up
  // in a label or an operand.
  for (char c : clean) crlf += c == '\n' ? "\r\n" : std::string(1, c);
  EXPECT_EQ(check(crlf).out, said);
}

// Whatever the script names, no file is created or changed; the only reads are its inputs.
TEST_F(CheckScriptTest, CreatesAndChangesNoFile) {
  write("old.txt", "kept");
  std::string script = "OUT_TEXT old.txt\n" + kInputs.substr(17) + "RAW 10 1200 a\nDUMP x\n" +
                       "OUT_TEXT new.txt\nRAW 14 1210 b\nDUMP y\nOUT_TEXT script.txt\n" +
                       "OUT_TEXT sub/none.txt\nPRINT x\n";
  write("script.txt", script);
  // Taken once script.txt exists, so the two sets differ only by what CHECK itself creates or
  // removes. Names say nothing about contents, which is why old.txt and script.txt are also read
  // back.
  std::set<fs::path> before;
  for (const auto& entry : fs::directory_iterator(".")) before.insert(entry.path());
  Outcome outcome = runArgs({"CHECK", "script.txt"});
  std::set<fs::path> after;
  for (const auto& entry : fs::directory_iterator(".")) after.insert(entry.path());
  EXPECT_EQ(before, after);
  EXPECT_EQ(read("old.txt"), "kept");
  EXPECT_EQ(read("script.txt"), script);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("script.txt:9: \"script.txt\" is an input of the run (the script)"),
            std::string::npos)
      << outcome.out;
  EXPECT_NE(outcome.out.find("script.txt:10: the folder \"sub\" does not exist"), std::string::npos)
      << outcome.out;
}

TEST_F(CheckScriptTest, BadInputGetsFindingsOrAClearError) {
  Outcome missing = runArgs({"CHECK", "none.txt"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "textdump CHECK: cannot read the script \"none.txt\"\n");
  EXPECT_EQ(missing.charsRead, 0);
  fs::create_directory("folder");
  EXPECT_EQ(runArgs({"CHECK", "folder"}).status, 2);

  // An input that cannot be read is a finding with status 1; status 2 is kept for the script
  // itself.
  Outcome unreadable = check("OUT_TEXT out.txt\nLOAD_ROM folder\nLOAD_TABLE folder\n");
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.out.find("script.txt:2: LOAD_ROM: \"folder\" is a folder"),
            std::string::npos);
  EXPECT_NE(unreadable.out.find("script.txt:3: LOAD_TABLE: \"folder\" is a folder"),
            std::string::npos);

  // Every byte value, NULs and CRs among them, many times over: findings, counted.
  std::string binary;
  for (int round = 0; round < 200; ++round) {
    // As 37 is odd, b * 37 gives 255 different bytes, none of them 0, and round shifts them: round
    // r leaves out only the byte r. The 200 rounds make 51000 bytes.
    for (int b = 1; b < 256; ++b) binary += static_cast<char>((b * 37 + round) & 0xFF);
  }
  Outcome junk = check(binary);
  EXPECT_EQ(junk.status, 1);
  EXPECT_NE(junk.out.find("more finding(s) of the kind"), std::string::npos);
  EXPECT_TRUE(junk.out.ends_with(" findings\n"));
}

// The same console with each report of a missing code named by its text, and the counts.
TEST_F(CheckScriptTest, ExplainNamesTheTextOfEveryReportAndCountsThem) {
  // The text at 1210 takes the bytes 1210 to 1214, so the rewind entry at 1216 begins after its
  // end.
  writeImage("game.bin", 0x1300,
             {{0x1200, std::string("AC\0", 3)},
              {0x1210, std::string("B\r\xE0\x40\0", 5)},
              {0x1220, std::string("\xB1\0", 2)}});
  write("script.txt", kClean + "REWIND rewind.txt\nRAW 18 1220 c\nDUMP y\n");
  write("rewind.txt", "1000 1216 0 0\n");
  Outcome plain = runArgs({"DUMP_TEXT", "script.txt"});
  // Read before the second run, which writes out.txt again.
  std::string listing = read("out.txt");
  Outcome explained = runArgs({"--explain", "DUMP_TEXT", "script.txt"});
  EXPECT_EQ(read("out.txt"), listing);
  EXPECT_EQ(explained.status, plain.status);
  // The explained console is built from the plain one by putting the place after each report, so
  // any other difference between the two fails the test.
  std::string expected = plain.out;
  // The rewind entry's code block, which has no label, runs from 1216 over the text at 1220.
  for (const auto& [report, place] : std::vector<std::pair<std::string, std::string>>{
           {"JIS98 code = 43 [001201]", " in text 001200 (a)"},
           {"CODE = 0D", " in text 001210 (b)"},
           {"SJIS code = E040", " in text 001210 (b)"},
           {"SJIS code = EEEE", " in text 001216"},
           {"JIS98 code = B1 [001220]", " in text 001216"}}) {
    size_t at = expected.find(report);
    ASSERT_NE(at, std::string::npos) << report << " in " << plain.out;
    // A report can occur several times, as EEEE does. The search goes on behind the report just
    // handled, so it is not found again.
    for (; at != std::string::npos; at = expected.find(report, at + report.size())) {
      expected.insert(at + report.size(), place);
    }
  }
  // The 6 SJIS codes are E040 once and EEEE five times, for the ten bytes from 1216 to 121F. The 2
  // JIS98 codes are 43 and B1.
  expected += "\nReports of codes not in the table: SJIS code 6, JIS98 code 2, CODE 1";
  EXPECT_EQ(explained.out, expected);
}

// A pass spread over the pool names the same texts, and counts the same, as one on a thread.
TEST_F(CheckScriptTest, ExplainGivesTheSameOnEveryThread) {
  std::string script = kInputs;
  std::vector<std::pair<size_t, std::string>> texts;
  for (int i = 0; i < 300; ++i) {
    // Four bytes apart, texts of at most three bytes never overlap. The last begins at 5AC, well
    // inside the image.
    size_t at = 0x100 + static_cast<size_t>(i) * 4;
    texts.emplace_back(at, i % 3 == 0 ? std::string("C\0", 2) : std::string("AB\0", 3));
    script += "RAW 10 " + hexText(static_cast<uint32_t>(at)) + " t" + std::to_string(i) + "\n";
  }
  writeImage("game.bin", 0x1300, texts);
  write("script.txt", script + "DUMP x\n");
  auto runOn = [](size_t threads) {
    // Small limits, so that 300 texts are enough for the pass to be divided.
    Tuning tuning;
    tuning.passSpreadFrom = 1;
    tuning.segmentEntries = 7;
    tuning.guessEntries = 3;
    // The state refers to the sinks and the tally, so they are declared before it and destroyed
    // after it.
    MemorySink out, err;
    CodeReportTally tally;
    RunState state(Console{out, err, [] { return -1; }}, threads, tuning);
    resetRunState(state);
    state.io.explain = true;
    state.io.tally = &tally;
    runScript(state, "script.txt");
    state.closeFiles();
    return out.text() + " / " + std::to_string(tally.kinds[1].count) + " " +
           std::to_string(tally.kinds[1].firstText) + " " + tally.kinds[1].firstLabel;
  };
  std::string one = runOn(1);
  EXPECT_NE(one.find("\nJIS98 code = 43 [000100] in text 000100 (t0)"), std::string::npos) << one;
  // Every third of the 300 texts holds a C, which gives 100 reports; 256 is the address 100 in
  // decimal. Checking one thread against fixed values first keeps two equally wrong runs from
  // passing.
  EXPECT_TRUE(one.ends_with(" / 100 256 t0")) << one;
  EXPECT_EQ(runOn(4), one);
}

}  // namespace
