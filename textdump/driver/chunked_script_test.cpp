// A long script is read in chunks whose lines are found on the pool: the run must be the
// one that reading it line by line makes, wherever the chunks are cut. Each script runs
// both ways, with chunks of many small sizes, and everything the run leaves is compared.
#include <cstdint>
#include <filesystem>
#include <string>

#include "testing/script_rig.h"

namespace {

const Tuning kLineByLine{.chunkedFrom = SIZE_MAX};

// Every script read in chunks of chunkSize bytes, perThread for each thread at a time.
Tuning chunked(size_t chunkSize, size_t perThread, size_t poolFillFrom = Tuning{}.poolFillFrom) {
  return Tuning{.chunkedFrom = 0,
                .chunkSize = chunkSize,
                .chunksPerThread = perThread,
                .poolFillFrom = poolFillFrom};
}

class ChunkedScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    writeTwoTextGame();
    write("rewind.txt", "1000 1204 0 0\n1004 1210 1 2\n");
  }

  // Everything a run leaves, as text: the output file, the console, the status and what
  // the lists still hold.
  std::string runLeaves(const std::string& script, size_t threads, const Tuning& how) {
    write("script.txt", script);
    std::filesystem::remove("out.txt");
    MemorySink runOut, runErr;
    int charsRead = 0;
    std::string left;
    {
      RunState state(Console{runOut, runErr,
                             [&charsRead] {
                               ++charsRead;
                               return -1;
                             }},
                     threads, how);
      resetRunState(state);
      runScript(state, "script.txt");
      left += "status " + std::to_string(state.io.exitStatus) + " stopped " +
              std::to_string(state.stopped) + " serial " + std::to_string(state.nextSerial) +
              " pending " + std::to_string(state.dump.pendingTexts) + "\n";
      for (PointerList* list : {&state.dump.textList, &state.dump.rewindList}) {
        for (const PointerEntry& e : drain(*list)) {
          left += std::to_string(e.serial) + " " + std::to_string(e.pointerAddress) + " " +
                  std::to_string(e.textAddress) + " " + std::to_string(e.tableBase) + " " +
                  std::to_string(e.offsetScale) + " " + std::to_string(e.pointerStride) + " [" +
                  std::string(e.labelText()) + "]\n";
        }
        left += "--\n";
      }
      state.closeFiles();
    }
    left += "out [" + runOut.text() + "] err [" + runErr.text() + "] read " +
            std::to_string(charsRead) + "\n";
    left += std::filesystem::exists("out.txt") ? "file [" + read("out.txt") + "]" : "no file";
    return left;
  }

  void expectSameRun(const std::string& script) {
    std::string lineByLine = runLeaves(script, 1, kLineByLine);
    for (size_t chunkSize : {1, 2, 3, 5, 8, 13, 40, 512, 4096}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunkSize));
      EXPECT_EQ(runLeaves(script, 3, chunked(chunkSize, 1)), lineByLine);
    }
    // A pool of one thread reads in chunks too.
    EXPECT_EQ(runLeaves(script, 1, chunked(7, 2)), lineByLine);
    // Every pointer line after another line written into the list on the pool.
    for (size_t threads : {1, 3}) {
      EXPECT_EQ(runLeaves(script, threads, chunked(5, 1, 1)), lineByLine);
    }
  }
};

const std::string kInputs = "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\n";

// Pointer lines of the common shape and near it, and lines of the largest size a piece holds
// and one byte more: a label of 498 characters makes a line of 511 with "RAW 10 1200 ".
std::string pointerLinesOfManyShapes(const std::string& lineEnd) {
  std::string lines;
  for (const char* line :
       {"RAW 7d08f8 abcdef lower_case", "RAW FFFFFFFF 80000000 eight_digits",
        "RAW 123456789 1200 nine_digits", "RAW -10 +1200 signs", "RAW 0x10 0X1200 prefixes",
        "RAW 10G 1200 not_hex", "RAW\t10 1200 tab", "RAW 10\t1200 tab", "RAW 10 1200\ttab",
        "RAW  10 1200 two_blanks", "RAW 10 1200  two_blanks", "RAW 10 1200 two words",
        "RAW 10 1200 ", "RAW 10 1200", "RAW_LOGICAL 8 1210 \x82\xa0\x01\x7f", "RAW \xb1 1200 high",
        "RAW 10 1200 a\rb", "RAW_LOGICAL 0 1210 ok"}) {
    lines += line + lineEnd;
  }
  for (size_t label : {497, 498, 499, 500}) {
    lines += "RAW 10 1200 " + std::string(label, 'L') + lineEnd;
    lines += "RAW 14 1210 after" + lineEnd;
  }
  return lines;
}

TEST_F(ChunkedScriptTest, LineEndsAndCuts) {
  std::string longPrint = "PRINT " + std::string(600, 'x') + "\n";
  std::string cases[] = {
      // CR LF, which a cut may split; a lone CR stays in the line.
      std::string("OUT_TEXT out.txt\r\nLOAD_ROM game.bin\r\nLOAD_TABLE table.tbl\r\n") +
          "RAW 10 1200 a\r\nRAW 14 1210 b\r\nDUMP x\r\nRAW 18 1200 c\r\n",
      kInputs + "RAW 10 1200 a\rb\nPRINT c\rd\nRAW 14 1200 e\r\r\nRAW 18 1210 f\r",
      // Lines longer than a piece: the rest of each is read as a line of its own.
      kInputs + longPrint + "RAW 10 1200 a\n" + longPrint,
      kInputs + "PRINT " + std::string(505, 'y') + "RAW 10 1200 second_piece\nRAW 14 1210 b\n",
      kInputs + "PRINT " + std::string(504, 'y') + "\r\nRAW 10 1200 a\n",
      kInputs + "PRINT " + std::string(505, 'y') + "\r\nRAW 10 1200 a\n",
      kInputs + "RAW 10 1200 " + std::string(1200, 'L') + "\n",
      // The end of the file: a last piece of full size counts, a shorter one does not.
      kInputs + "RAW 10 1200 a\nPRINT " + std::string(505, 'z'),
      kInputs + "RAW 10 1200 a\nPRINT " + std::string(506, 'z'),
      kInputs + "RAW 10 1200 a\nRAW 14 1210 no_line_feed",
      kInputs + "RAW 10 1200 a\nRAW 14 1210 b\n",
      // A line that begins with NUL ends the script; a NUL inside a line ends the line.
      kInputs + std::string("RAW 10 1200 a\0b\n\0RAW 14 1210 c\nPRINT never\n", 41),
      kInputs + std::string("RAW 10 1200 a\n\0", 15),
      kInputs +
          std::string("RAW 10 1200 a\0b\nRAW 14 1210 c\nRAW 18\0 1200 d\nRAW 1C 1210 e\n", 59),
      kInputs + pointerLinesOfManyShapes("\n"),
      kInputs + pointerLinesOfManyShapes("\r\n"),
      kInputs + pointerLinesOfManyShapes("\r\r\n"),
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(testing::PrintToString(script));
    expectSameRun(script);
  }
}

TEST_F(ChunkedScriptTest, CommandsAmongPointerLines) {
  std::string cases[] = {
      // Skipped and ignored lines; a tab-led pointer line runs with its operands missing.
      kInputs +
          "; RAW 1 2 a\n// RAW 1 2 b\n RAW 1 2 c\n\n\tRAW 3 4 d\nRAWX 1 2 e\nraw 1 2 f\n"
          "RAW 10 1200 g\n",
      // Commands that change what later pointer lines take, between them.
      kInputs +
          "RAW 10 1200 a\nBASE_SET 1000 2 8\nRAW_LOGICAL 0 1200 b\nRAW_LOGICAL 0 1210 c\n"
          "RAW_INDEX 6\nRAW_LOGICAL 9 1200 d\nRAW_OFFSET 10\nRAW 20 1220 e\nRAW_LOGICAL 0 "
          "1210 f\nBASE_SET FFFFFFFF 4 4\nRAW 30 1200 a_label_longer_than_an_entry_keeps_it_"
          "is\nRAW 34 1210\n",
      // A dump in the middle, a second output text, a rewind file, pointers after them.
      kInputs +
          "RAW 10 1200 a\nRAW 14 1210 b\nDUMP first\nRAW 18 1200 c\nREWIND rewind.txt\n"
          "RAW 1C 1210 d\nOUT_TEXT out.txt\nPRINT again\nRAW 20 1200 e\nDUMP second\n"
          "RAW 24 1210 f\n",
      // Dumps without a pointer line between them: the read position stays where the first
      // left it, which the second reports.
      kInputs + "WARN_STRING 1\nRAW 10 1200 a\nDUMP x\nPRINT between\nDUMP y\nDUMP z\n",
      // A fatal stop in the middle: nothing after it runs.
      kInputs + "RAW 10 1200 a\nLOAD_ROM missing.bin\nRAW 14 1210 b\nPRINT never\n",
      "RAW 10 1200 a\nDUMP x\nRAW 14 1210 b\n",
  };
  for (const std::string& script : cases) expectSameRun(script);
}

// Pointer lines by the hundred, RAW and RAW_LOGICAL mixed, with labels of every length up
// to past what an entry keeps; every tenth line in the middle is the command given.
std::string pointerLines(size_t count, const std::string& command = "") {
  std::string lines;
  for (size_t i = 0; i < count; ++i) {
    if (!command.empty() && i % 10 == 5 && i > count / 3 && i < 2 * count / 3) lines += command;
    std::string label(i % 47, static_cast<char>('a' + i % 26));
    lines += (i % 3 == 0 ? "RAW " : "RAW_LOGICAL ") + std::to_string(16 + 4 * i) + " " +
             (i % 2 == 0 ? "1200 " : "1210 ") + label + "\n";
  }
  return lines;
}

// Long runs of pointer lines are written into the list by many threads at once, a chunk
// each, and long scripts are cut into chunks on many threads: the values each line takes
// (the raw index above all) must come out as one after another, where a command or a stop
// sits among them too.
TEST_F(ChunkedScriptTest, LongRunsOfPointerLines) {
  const std::string head = kInputs + "BASE_SET 1000 2 8\nRAW_INDEX 6\nRAW_OFFSET 10\n";
  std::string cases[] = {
      head + pointerLines(300),
      head + pointerLines(300, "RAW_INDEX 3\n"),
      head + pointerLines(300, "BASE_SET 2000 4 2\n"),
      head + pointerLines(300, "PRINT between\n"),
      // A dump empties the list: the pointer lines after it fill it anew.
      head + pointerLines(150) + "DUMP x\n" + pointerLines(150),
      // A stop in the middle of a window: nothing after it is queued.
      head + pointerLines(150) + std::string("\0", 1) + pointerLines(150),
      head + pointerLines(150) + "LOAD_ROM missing.bin\n" + pointerLines(150),
      // Empty lines: chunks of a byte or two are cut apart there.
      head + pointerLines(50) + std::string(40, '\n') + pointerLines(50),
      // The script begins with pointer lines, and a line longer than a chunk lies among
      // them.
      pointerLines(100) + "PRINT " + std::string(700, 'x') + "\n" + pointerLines(100),
  };
  for (const std::string& script : cases) {
    SCOPED_TRACE(testing::PrintToString(script.substr(head.size(), 80)));
    expectSameRun(script);
    std::string lineByLine = runLeaves(script, 1, kLineByLine);
    EXPECT_EQ(runLeaves(script, 4, chunked(64, 3)), lineByLine);
    // A chunk size of 0 is taken as 1.
    EXPECT_EQ(runLeaves(script, 3, chunked(0, 2)), lineByLine);
    // The lines after a command written on the pool, from chunks that hold many.
    EXPECT_EQ(runLeaves(script, 4, chunked(64, 3, 1)), lineByLine);
    EXPECT_EQ(runLeaves(script, 4, chunked(4096, 1, 20)), lineByLine);
  }
}

// A chunk whose labels need more space than the list gives one thread at a time is cut into
// several parts, to the same end.
TEST_F(ChunkedScriptTest, ChunkWithMoreLabelsThanOneReservationHolds) {
  std::string script = kInputs;
  for (size_t i = 0; i < 4000; ++i) {
    script += "RAW_LOGICAL 0 1200 " + std::string(45, static_cast<char>('a' + i % 26)) + "\n";
  }
  std::string lineByLine = runLeaves(script, 1, kLineByLine);
  EXPECT_EQ(runLeaves(script, 3, chunked(150000, 1)), lineByLine);
  // So are the lines after the commands in front of them.
  EXPECT_EQ(runLeaves(script, 3, chunked(150000, 1, 1)), lineByLine);
}

}  // namespace
