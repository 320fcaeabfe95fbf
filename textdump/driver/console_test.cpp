// A console that cannot be written turns the exit status to -1: its reports are lost, so
// the run cannot pass for one without reports.
#include <cstdio>
#include <string>

#include "testing/script_rig.h"

namespace {

// Refuses every byte, as standard output on a full device or closed does.
class RefusingSink final : public Sink {
 protected:
  bool emit(std::string_view) override { return false; }
};

using ConsoleTest = ScriptTest;

// The run reports nothing; only its end-of-file block and bank summary go to the console.
TEST_F(ConsoleTest, AConsoleThatRefusesWritesFailsTheRun) {
  write("game.bin", std::string("AB\0", 3));
  write("table.tbl", "41=A\n42=B\n00=[END]\n");
  write("script.txt",
        "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\nRAW 10 0 a\nDUMP x\n");
  ASSERT_EQ(runArgs({"DUMP_TEXT", "script.txt"}).status, 0) << "on a console that takes it all";
  RefusingSink refusing;
  MemorySink err;
  int status = runTextdump({"DUMP_TEXT", "script.txt"}, Console{refusing, err, [] { return -1; }});
  EXPECT_EQ(status, -1);
  EXPECT_EQ(err.text(), "");
  EXPECT_NE(read("out.txt").find("AB[END]"), std::string::npos)
      << "the listing is written all the same";
}

// An answer that never reached the console is no answer either.
TEST(ConsoleAnswers, HelpAndVersionOnAConsoleThatRefusesWritesFail) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    RefusingSink refusing;
    MemorySink err;
    EXPECT_EQ(runTextdump({option}, Console{refusing, err, [] { return -1; }}), -1);
    MemorySink taken;
    EXPECT_EQ(runTextdump({option}, Console{taken, err, [] { return -1; }}), 0);
  }
}

TEST(StreamSink, AFullDeviceIsNoticedAtTheFlush) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "needs /dev/full";
  StreamSink sink(full);
  sink.put("lost");
  EXPECT_TRUE(sink.good()) << "nothing has been handed on yet";
  sink.flush();
  EXPECT_FALSE(sink.good());
  std::fclose(full);
}

}  // namespace
