// The output text never destroys what the run reads, never opens a path other than the one
// the script names, and never passes a failed write for a complete one.
#include <filesystem>
#include <string>

#if !defined(_WIN32)
#include "file_size_limit.h"
#endif
#include "testing/script_rig.h"

namespace fs = std::filesystem;

namespace {

using OutTextTest = ScriptTest;

// Each line names, in its own spelling, a file the run read before it: the script, the
// image, the table or the rewind file. The run stops there and the file keeps its bytes.
TEST_F(OutTextTest, AFileTheRunReadsIsNeverOpenedAsTheOutputText) {
  const std::string inputs =
      "LOAD_ROM game.bin\nLOAD_TABLE table.tbl\nREWIND rewind.txt\nLOAD_ROM other.bin\n";
  fs::create_directory("sub");
  write("table.tbl", "");  // rewritten in place below, so the hard link stays one with it
  fs::create_symlink("game.bin", "link.bin");
  fs::create_hard_link("table.tbl", "hard.tbl");
  const char* paths[] = {"script.txt", "./script.txt", "sub/../script.txt", "game.bin",
                         "./game.bin", "link.bin",     "table.tbl",         "hard.tbl",
                         "rewind.txt", "other.bin"};
  for (const char* path : paths) {
    SCOPED_TRACE(path);
    write("game.bin", "image");
    write("other.bin", "second image");
    write("table.tbl", "41=A\n");
    write("rewind.txt", "10 20 0 0\n");
    std::string script = "OUT_TEXT out.txt\nPRINT before\n" + inputs + "OUT_TEXT " + path +
                         "\nPRINT after\nOUT_TEXT late.txt\n";
    Outcome outcome = run(script);
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.err, std::string("ERROR - no TEXT ") + path + "\n");
    EXPECT_EQ(outcome.charsRead, 1);
    EXPECT_EQ(read("out.txt"), "before\r\n");
    EXPECT_EQ(read("script.txt"), script);
    EXPECT_EQ(read("game.bin"), "image");
    EXPECT_EQ(read("other.bin"), "second image");
    EXPECT_EQ(read("table.tbl"), "41=A\n");
    EXPECT_EQ(read("rewind.txt"), "10 20 0 0\n");
    EXPECT_FALSE(fs::exists("late.txt")) << "the lines after the stop ran";
  }
}

TEST_F(OutTextTest, FilesTheRunOnlyWroteOrNamedButCouldNotReadMayBeOpenedAgain) {
  write("game.bin", "image");
  Outcome outcome =
      run("OUT_TEXT first.txt\nPRINT one\nOUT_TEXT second.txt\nOUT_TEXT first.txt\nPRINT two\n"
          "LOAD_TABLE missing.tbl\nOUT_TEXT missing.tbl\nPRINT three\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(read("first.txt"), "two\r\n");
  EXPECT_EQ(read("missing.tbl"), "three\r\n");
}

// "OUT_TEXT " and 502 characters fill a piece of 511: the path's start names a file of its
// own, which must not be emptied in place of the one the line names.
TEST_F(OutTextTest, APathLongerThanItsPieceOpensNothing) {
  std::string start;
  while (start.size() < 492) start += "./";
  start += "victim.txt";
  ASSERT_EQ(start.size(), 502u);
  write("victim.txt", "keep");
  Outcome outcome =
      run("OUT_TEXT out.txt\nPRINT before\nOUT_TEXT " + start + "-and-more.txt\nPRINT after\n");
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "ERROR - no TEXT " + start + "\n");
  EXPECT_EQ(outcome.charsRead, 1);
  EXPECT_EQ(read("victim.txt"), "keep");
  EXPECT_EQ(read("out.txt"), "before\r\n");
}

#if !defined(_WIN32)
// A listing whose write fails is reported and leaves the old listing as it was.
TEST_F(OutTextTest, AFailedWriteKeepsTheOldListing) {
  write("out.txt", "old listing");
  write("script.txt", "OUT_TEXT out.txt\nPRINT hello\n");
  Outcome outcome;
  {
    FileSizeLimit limit(4);
    outcome = runArgs({"DUMP_TEXT", "script.txt"});
  }
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.out, "\nERROR - cannot write TEXT out.txt");
  EXPECT_EQ(read("out.txt"), "old listing");
}
#endif

// An input named after the listing opened before it is the old listing, which the new one
// would replace: the run stops with the reading command's line (the listing's for a table
// or a rewind file, which have no stop of their own) and nothing is put in place.
TEST_F(OutTextTest, AnInputThatTheOpenListingReplacesStopsTheRun) {
  struct Case {
    const char* command;
    const char* err;
  };
  for (Case c : {Case{"LOAD_ROM out.txt", "ERROR - no ROM out.txt\n"},
                 Case{"LOAD_TABLE out.txt", "ERROR - no TEXT out.txt\n"},
                 Case{"REWIND out.txt", "ERROR - no TEXT out.txt\n"}}) {
    SCOPED_TRACE(c.command);
    write("out.txt", "10 20\n41=A\n");
    Outcome outcome =
        run(std::string("OUT_TEXT out.txt\nPRINT new\n") + c.command + "\nPRINT after\n");
    EXPECT_EQ(outcome.status, -1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(read("out.txt"), "10 20\n41=A\n");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
        << "a temporary file is left";
  }
}

}  // namespace
