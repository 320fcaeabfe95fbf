/*
 * Runs the program with argument lists or whole script texts and compares the exit status, both
 * output streams and the count of characters read from standard input. Files on disk are a second
 * witness: a script that would create out.txt shows by that file whether it was carried out. The
 * tests go from the arguments through the options and the fatal stops to write errors. Those take
 * another path: they make the status -1 too, but print to standard output and let the script go
 * on.
 */
#include "driver/program.h"

#include <filesystem>

#include "io/reports.h"
#include "project_version.h"
#if !defined(_WIN32)
#include "file_size_limit.h"
#endif
#include "testing/script_rig.h"

namespace {

using ProgramTest = ScriptTest;

TEST_F(ProgramTest, ArgumentCheck) {
  // A lone DUMP_TEXT is an error, but a two-argument call whose verb differs only in case, such as
  // dump_text, returns 0 with no message and no run.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* stderrText;
  } cases[] = {
      {{}, -1, "ERROR - no program args\n"},
      {{"DUMP_TEXT"}, -1, "ERROR - no program args\n"},
      {{"dump_text", "script.txt"}, 0, ""},
      {{"DUMP", "script.txt"}, 0, ""},
      {{"DUMP_TEXT", "missing.txt"}, -1, "ERROR - no FILE missing.txt\n"},
      {{"DUMP_TEXT", "."}, -1, "ERROR - no FILE .\n"},  // a folder is no script
  };
  write("script.txt", "OUT_TEXT out.txt\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Outcome outcome = runArgs(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.stderrText);
    EXPECT_EQ(outcome.out, "");
    // A stop holds its message on the screen by reading one character, so the count tells a stop
    // (1) from a quiet end (0).
    EXPECT_EQ(outcome.charsRead, c.status == 0 ? 0 : 1);
  }
  EXPECT_FALSE(std::filesystem::exists("out.txt")) << "no run carried out the script";
  // Arguments after the script are ignored. This run creates out.txt, which also shows that the
  // script would have left its mark in the cases above.
  Outcome extra = runArgs({"DUMP_TEXT", "script.txt", "more", "args"});
  EXPECT_EQ(extra.status, 0);
  EXPECT_TRUE(std::filesystem::exists("out.txt"));
  EXPECT_EQ(runArgs({"DUMP_TEXT", "script.txt", "--map", "map.html"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists("map.html")) << "--map counts only before the verb";
}

TEST_F(ProgramTest, HelpAndVersionOnlyAsTheExactFirstArgument) {
  const std::string version = std::string("textdump ") + kProjectVersion + "\n";
  MemorySink usageText;
  // The table compares --help with this text as a whole; the checks at the end of the test look at
  // what it says.
  reportUsage(usageText);
  const std::string usage = usageText.text();
  // An option counts only as the exact first argument, so -h, --help=all and a leading blank fall
  // through to the argument check. --map and its file are taken off before the arguments are
  // counted: "--map map.html DUMP_TEXT" leaves one and is an error, while "--map map.html
  // dump_text script.txt" leaves two and ends quietly.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string stdoutText;
    std::string stderrText;
  } cases[] = {
      {{"--help"}, 0, usage, ""},
      {{"--version"}, 0, version, ""},
      {{"--help", "script.txt"}, 0, usage, ""},
      {{"--version", "DUMP_TEXT", "script.txt"}, 0, version, ""},
      {{"--HELP"}, -1, "", "ERROR - no program args\n"},
      {{"-h"}, -1, "", "ERROR - no program args\n"},
      {{"--help=all"}, -1, "", "ERROR - no program args\n"},
      {{" --version"}, -1, "", "ERROR - no program args\n"},
      {{"--version", "x"}, 0, version, ""},
      {{"--versio", "script.txt"}, 0, "", ""},  // silent, as any first word but DUMP_TEXT
      {{"DUMP_TEXT", "--help"}, -1, "", "ERROR - no FILE --help\n"},
      {{"--map"}, -1, "", "ERROR - no program args\n"},
      {{"--map", "map.html", "DUMP_TEXT"}, -1, "", "ERROR - no program args\n"},
      {{"--map", "map.html", "dump_text", "script.txt"}, 0, "", ""},
  };
  write("script.txt", "OUT_TEXT out.txt\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    Outcome outcome = runArgs(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.stdoutText);
    EXPECT_EQ(outcome.err, c.stderrText);
    EXPECT_EQ(outcome.charsRead, c.stderrText.empty() ? 0 : 1) << "only the stops wait for a key";
  }
  EXPECT_FALSE(std::filesystem::exists("out.txt")) << "an option never runs the script";
  EXPECT_FALSE(std::filesystem::exists("map.html"));
  EXPECT_TRUE(usage.starts_with("usage: textdump [--explain] [--map FILE] DUMP_TEXT SCRIPT\n"));
  EXPECT_NE(usage.find("textdump CHECK SCRIPT"), std::string::npos);
  EXPECT_NE(usage.find("users-guide.md"), std::string::npos);
  EXPECT_NE(std::string_view(kProjectVersion), "");
}

TEST_F(ProgramTest, FatalStopsEndTheRunAndKeepWhatWasWritten) {
  // The path exists but is no file, so opening it must fail for an image and for an output text
  // alike.
  std::filesystem::create_directory("folder");
  struct Case {
    const char* line;
    const char* stderrText;
  } cases[] = {
      {"LOAD_ROM missing.bin\n", "ERROR - no ROM missing.bin\n"},
      {"LOAD_ROM  game.bin\n", "ERROR - no ROM  game.bin\n"},  // the blank is part of the path
      {"LOAD_ROM\n", "ERROR - no ROM \n"},
      {"LOAD_ROM folder\n", "ERROR - no ROM folder\n"},
      {"OUT_TEXT folder\n", "ERROR - no TEXT folder\n"},
      {"OUT_TEXT no/such/dir/x.txt\n", "ERROR - no TEXT no/such/dir/x.txt\n"},
  };
  // The file exists, so the row with two blanks can fail only because the second blank stays in
  // the path.
  write("game.bin", "AB");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The lines after the failing one would leave traces if reading went on: "after" in out.txt,
    // or an end block and a bank summary on the console.
    Outcome outcome = run(std::string("OUT_TEXT out.txt\nPRINT before\n") + c.line +
                          "PRINT after\nLOAD_ROM game.bin\nRAW 0 0 a\nDUMP x\n");
    EXPECT_EQ(outcome.status, -1) << c.line;
    EXPECT_EQ(outcome.err, c.stderrText);
    EXPECT_EQ(outcome.out, "") << "no dump and no bank summary after a fatal stop";
    EXPECT_EQ(outcome.charsRead, 1);
    // The OUT_TEXT rows close out.txt before they fail, the LOAD_ROM rows leave it open until the
    // run ends; the line must survive both ways.
    EXPECT_EQ(read("out.txt"), "before\r\n");
  }
}

TEST_F(ProgramTest, CommandsThatWriteStopWhenNoOutputTextIsOpen) {
  const char* lines[] = {"PRINT hello\n",
                         "PRINT\n",
                         "JMP 10\n",
                         "TABLE-16 0 0 a b\n",
                         "TABLE-24 0 0 a b\n",
                         "TABLE-32 0 0 a b\n",
                         "DUMP x\n",
                         "DUMP_MODE 0 x\n",
                         "DUMP_PC98 SJIS MSB\n",
                         "DUMP_PC98_MODE 0 SJIS MSB x\n"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    // RAW needs no output text and gives the dump commands an entry to work on. The OUT_TEXT at
    // the end comes too late, and would create out.txt if the run went on.
    Outcome outcome = run(std::string("RAW 0 0 a\n") + line + "OUT_TEXT out.txt\n");
    EXPECT_EQ(outcome.status, -1) << line;
    // There is no path to name here, so the message ends in a blank.
    EXPECT_EQ(outcome.err, "ERROR - no TEXT \n");
    EXPECT_EQ(outcome.out, "") << "a dump command writes nothing to the console either";
    EXPECT_EQ(outcome.charsRead, 1);
    EXPECT_FALSE(std::filesystem::exists("out.txt"));
  }
}

#if !defined(_WIN32)
TEST_F(ProgramTest, AFailedWriteToTheOutputTextIsReportedOnceAndTheRunGoesOn) {
  // The length is passed because the image includes the NUL that the table maps to [END].
  write("game.bin", std::string("AB\0", 3));
  write("table.tbl", "41=A\n42=B\n00=[END]\n");
  std::string texts = "LOAD_ROM game.bin\nLOAD_TABLE table.tbl\nRAW 0 0 a\nDUMP x\n";
  // Each line stores 31 characters and CR LF, 33 bytes, so 3000 of them make 99,000, well past the
  // limit of 60000 set below.
  for (int line = 0; line < 3000; ++line) texts += "PRINT a line past the file-size limit\n";
  ASSERT_EQ(run("OUT_TEXT out.txt\n" + texts).status, 0)
      << "the same run without a limit reports nothing";
  // These contents must still be there at the end: a listing that could not be written does not
  // replace the file.
  write("big.txt", "old");
  write("end.txt", "OUT_TEXT big.txt\n" + texts);
  write("reopen.txt", "OUT_TEXT big.txt\n" + texts + "OUT_TEXT out.txt\nPRINT fine\n");
  // Declared outside the block, so that the checks run once the limit has gone out of scope.
  Outcome atEnd;
  Outcome atReopen;
  {
    FileSizeLimit limit(60000);  // above every script, below the listing
    atEnd = runArgs({"DUMP_TEXT", "end.txt"});
    atReopen = runArgs({"DUMP_TEXT", "reopen.txt"});
  }
  EXPECT_EQ(atEnd.status, -1);
  EXPECT_EQ(atEnd.err, "");
  std::string endBlock = "\n// END FILE x\n" + std::string(47, '/') + "\n\n";
  // The output text is closed after the bank summary, so its error comes last. The image fills
  // addresses 0 to 2, and the summary gives the end as one past the last, 000003.
  EXPECT_EQ(atEnd.out, endBlock + "\n[00] 000000-000003\nERROR - cannot write TEXT big.txt");
  EXPECT_EQ(atReopen.status, -1);
  // Here the second OUT_TEXT closes big.txt while the script still runs, so the error comes before
  // the summary. The status stays -1 although out.txt is then written in full.
  EXPECT_EQ(atReopen.out, endBlock + "\nERROR - cannot write TEXT big.txt\n[00] 000000-000003");
  EXPECT_EQ(read("out.txt"), "fine\r\n");
  EXPECT_EQ(read("big.txt"), "old");
}
#endif

}  // namespace
