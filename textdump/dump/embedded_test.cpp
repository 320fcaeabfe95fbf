/*
 * Checks how entries leave a pointer list as the read position moves over their texts. Each table
 * case fills a fresh rig's list, resolves it at one address and compares the output text, the
 * console, the entries left, the next number and the exit status. The later tests keep one rig
 * through several calls, so the list, the number and the collected text carry over.
 */
#include "dump/embedded.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/dump_rig.h"

namespace {

// The cases turn on two comparisons. Text against address: equal is written, below is aborted,
// above stays. Pointer against text: above is rewind and takes the next number, below is forward
// and shows its own serial without using up a number, equal gets no #EMBWRITE line. An abort uses
// no number either: starting from 9, the last case aborts one entry, writes #EMBWRITE(9) and
// leaves 10.
TEST(ResolveEmbedded, SettlesAndDropsFrontEntries) {
  struct Case {
    const char* name;
    std::vector<EntryFields> list;
    int32_t address;
    int32_t embBefore;
    std::string out;
    std::string console;
    size_t remaining;
    int32_t embAfter;
    int32_t exitStatus;
  } cases[] = {
      {"rewind-direction entry at the address takes the next number",
       {{.pointer = 0x2000, .text = 0x1000}},
       0x1000,
       5,
       "\n#EMBWRITE(5)\n",
       "\n[WRITE REWIND = 5] 002000 -> 001000 (@ 001001)",
       0,
       6,
       0},
      {"two rewind-direction entries are numbered by ascending pointer",
       {{.pointer = 0x3000, .text = 0x1000}, {.pointer = 0x2000, .text = 0x1000}},
       0x1000,
       0,
       "\n#EMBWRITE(0)\n#EMBWRITE(1)\n",
       "\n[WRITE REWIND = 0] 002000 -> 001000 (@ 001001)"
       "\n[WRITE REWIND = 1] 003000 -> 001000 (@ 001001)",
       0,
       2,
       0},
      {"forward entries keep their serial",
       {{.pointer = 0x800, .text = 0x1000, .serial = 12}, {.pointer = 0x900, .text = 0x1000}},
       0x1000,
       3,
       "\n#EMBWRITE(12)\n#EMBWRITE(-1)\n",
       "\n[WRITE FORWARD = 12] 000800 -> 001000 (@ 001001)"
       "\n[WRITE FORWARD = -1] 000900 -> 001000 (@ 001001)",
       0,
       3,
       0},
      {"an entry at the address pointing at itself only closes the group",
       {{.pointer = 0x1000, .text = 0x1000}},
       0x1000,
       0,
       "\n",
       "",
       0,
       0,
       0},
      {"a passed entry pointing at itself goes silently",
       {{.pointer = 0xF00, .text = 0xF00}},
       0x1000,
       0,
       "",
       "",
       0,
       0,
       0},
      {"passed entries are reported and dropped",
       {{.pointer = 0x3000, .text = 0x800}, {.pointer = 0x100, .text = 0x900, .serial = 4}},
       0x1000,
       0,
       "",
       "\n[*** ABORT WRITE REWIND = -1] 003000 -> 000800 (@ 001001)"
       "\n[*** ABORT WRITE FORWARD = 4] 000100 -> 000900 (@ 001001)",
       0,
       0,
       -1},
      {"entries beyond the address stay",
       {{.pointer = 0x3000, .text = 0x1001}, {.pointer = 0x3000, .text = 0x2000}},
       0x1000,
       0,
       "",
       "",
       2,
       0,
       0},
      {"passed and embedded in one call, later entries stay",
       {{.pointer = 0x3000, .text = 0x10},
        {.pointer = 0x3004, .text = 0x1000},
        {.pointer = 0x3008, .text = 0x1002}},
       0x1000,
       9,
       "\n#EMBWRITE(9)\n",
       "\n[*** ABORT WRITE REWIND = -1] 003000 -> 000010 (@ 001001)"
       "\n[WRITE REWIND = 9] 003004 -> 001000 (@ 001001)",
       1,
       10,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DumpRig rig;
    for (const EntryFields& fields : c.list) rig.addRewind(fields);
    // One past the address, because insertAndResolve resolves at the read position minus 1. The
    // console lines show this position, so address 0x1000 gives (@ 001001).
    rig.rom.seek(c.address + 1);
    int32_t emb = c.embBefore;
    resolveEmbedded(rig.state.rewindList, c.address, emb, rig.rom, rig.io);
    EXPECT_EQ(rig.output(), c.out) << c.name;
    EXPECT_EQ(rig.consoleText(), c.console) << c.name;
    EXPECT_EQ(rig.state.rewindList.size(), c.remaining) << c.name;
    EXPECT_EQ(emb, c.embAfter) << c.name;
    EXPECT_EQ(rig.io.exitStatus, c.exitStatus) << c.name;
  }
}

TEST(ResolveEmbedded, NumbersRunOnAcrossCalls) {
  DumpRig rig;
  int32_t emb = 0;
  for (int32_t text : {0x100, 0x200}) {
    rig.addRewind({.pointer = 0x5000, .text = text});
    rig.rom.seek(text + 1);
    resolveEmbedded(rig.state.rewindList, text, emb, rig.rom, rig.io);
  }
  // Each call's lines have a line break before them and one after the last, so two calls leave an
  // empty line between them, unlike two entries resolved in one call.
  EXPECT_EQ(rig.output(), "\n#EMBWRITE(0)\n\n#EMBWRITE(1)\n");
  EXPECT_EQ(emb, 2);
}

TEST(InsertAndSettle, ResolvesOnlyWhenTheReadPositionIsAboveZero) {
  DumpRig rig;
  int32_t emb = 0;
  insertAndResolve(rig.state.rewindList, makeEntry({.pointer = 0x100, .text = 0}), emb, rig.rom,
                   rig.io);
  EXPECT_EQ(rig.state.rewindList.size(), 1u);

  // The entry with text 0 would otherwise be passed at the next insert and add an abort line to
  // the console.
  rig.state.rewindList.clear();
  rig.rom.seek(0x1234);
  insertAndResolve(rig.state.rewindList, makeEntry({.pointer = 0x2000, .text = 0x1234}), emb,
                   rig.rom, rig.io);
  EXPECT_EQ(rig.state.rewindList.size(), 1u) << "text at the read position is still ahead";
  // Position 0x1234 resolves at 0x1233: this text is exactly there and takes number 0, while
  // 0x1000 in the next call is already passed. The entry waiting at 0x1234 is the one that
  // remains.
  insertAndResolve(rig.state.rewindList, makeEntry({.pointer = 0x2000, .text = 0x1233}), emb,
                   rig.rom, rig.io);
  insertAndResolve(rig.state.rewindList, makeEntry({.pointer = 0x2000, .text = 0x1000}), emb,
                   rig.rom, rig.io);
  EXPECT_EQ(rig.state.rewindList.size(), 1u);
  EXPECT_EQ(rig.output(), "\n#EMBWRITE(0)\n");
  EXPECT_EQ(rig.consoleText(),
            "\n[WRITE REWIND = 0] 002000 -> 001233 (@ 001234)"
            "\n[*** ABORT WRITE REWIND = -1] 002000 -> 001000 (@ 001234)");
  EXPECT_EQ(rig.io.exitStatus, -1);
}

}  // namespace
