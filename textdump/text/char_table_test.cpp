/*
 * Checks how table files turn into slots, and how CharTable stores, cuts and clears texts. Most
 * tests write a small file into a temporary folder, load it through loadTable, then look up the
 * expected slots and count the filled ones, so that an entry stored in a wrong place shows as
 * well. The captured channels tell whether a load was reported.
 */
#include "text/char_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "temp_folder.h"
#include "testing/capture_rig.h"

using namespace std::string_literals;

namespace {

struct TableRig : CaptureRig {
  TempFolder folder;
  CharTable table;

  // Goes through a real file because loadTable takes a path. Repeated calls load into the same
  // table, which lets a test see what a second load keeps.
  void load(const std::string& contents, const std::string& name = "table.tbl") {
    std::string path = folder.path(name);
    std::ofstream(path, std::ios::binary) << contents;
    loadTable(table, path, io);
  }
  // Walks all 65536 codes. An empty text counts as no entry.
  int filledSlots() const {
    int count = 0;
    for (int code = 0; code < CharTable::kSlots; ++code) count += table.has(code) ? 1 : 0;
    return count;
  }
};

TEST(CharTable, EntryLinesNameTheirSlotByTheFirstEqualsSign) {
  // Leading zeros widen the key without changing the slot: 41, 0041 and 000041 all give 0x41. In
  // ab=x=y the sign at index 2 ends the key, and the later one belongs to the text.
  struct Case {
    std::string line;
    uint16_t slot;
    std::string text;
  } cases[] = {
      {"41=A", 0x41, "A"},
      {"0041=A", 0x41, "A"},
      {"000041=A", 0x41, "A"},
      {"0000FFFF=end", 0xFFFF, "end"},
      {"ab=x=y", 0xAB, "x=y"},
      {"8140= ", 0x8140, " "},
      {"8a9F=%s%d", 0x8A9F, "%s%d"},
      {"41=A\rB", 0x41, "A"},
      {"41=\x82\xA0 \t;", 0x41, "\x82\xA0 \t;"},
  };
  for (const Case& c : cases) {
    // The text must come out the same before LF, before CR LF and at the end of the file.
    for (const char* end : {"\n", "\r\n", ""}) {
      SCOPED_TRACE(testing::PrintToString(c.line + end));
      TableRig rig;
      rig.load(c.line + end);
      EXPECT_EQ(rig.table.text(c.slot), c.text) << c.line;
      EXPECT_EQ(rig.filledSlots(), 1) << c.line;
      EXPECT_EQ(rig.io.exitStatus, 0);
    }
  }
}

TEST(CharTable, LinesThatAreNoValidEntryChangeNothing) {
  // The lines fail for different reasons: 12345=A has its sign at an odd index, GG is no hex
  // number, and 00010000 is 0x10000, one past the last slot.
  const std::string lines[] = {
      "",      ";41=A", "#41=A",      "/41=A",      " 41=A", "\t41=A", "\x82\xA0=A",
      "=41=A", "4=A",   "123=A",      "12345=A",    "4 =A",  "41 =A",  "GG=A",
      "0x=A",  "+1=A",  "00010000=A", "FFFFFFFF=A", "word",  "41",     "00",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(testing::PrintToString(line));
    TableRig rig;
    // The line stands between two valid entries, which shows that skipping it disturbs neither
    // neighbour.
    rig.load("42=B\n" + line + "\n43=C");
    EXPECT_EQ(rig.filledSlots(), 2) << line;
    EXPECT_EQ(rig.table.text(0x42), "B");
    EXPECT_EQ(rig.table.text(0x43), "C");
  }
}

TEST(CharTable, AByteOrderMarkIsSkippedOnlyWhenComplete) {
  TableRig plain, marked, partial;
  plain.load("41=A\n42=B\n");
  // The literal is split after the mark because a hex escape takes every hex digit that follows;
  // unsplit, \xBF would swallow the 41.
  marked.load(
      "\xEF\xBB\xBF"
      "41=A\n42=B\n");
  partial.load(
      "\xEF\xBB"
      "41=A\n42=B\n");
  for (uint16_t code : {0x41, 0x42}) EXPECT_EQ(marked.table.text(code), plain.table.text(code));
  EXPECT_EQ(marked.filledSlots(), 2);
  EXPECT_EQ(partial.filledSlots(), 1);  // its first line begins with a byte above 0x7F
  EXPECT_EQ(partial.table.text(0x42), "B");
}

TEST(CharTable, TheLastEntryWinsAndAnEmptyTextEmptiesTheSlot) {
  TableRig rig;
  // Slot 0x41 is set twice through keys of different width and keeps B. Slot 0x42 is filled and
  // then emptied, which leaves 0x41 and 0x43.
  rig.load("41=A\n0041=B\n42=C\n42=\n43=D\n00=\n");
  EXPECT_EQ(rig.table.text(0x41), "B");
  EXPECT_FALSE(rig.table.has(0x42));
  EXPECT_FALSE(rig.table.has(0x00));
  EXPECT_EQ(rig.filledSlots(), 2);
}

TEST(CharTable, LongLinesAreTakenIn255BytePiecesAndTextsCutTo39Bytes) {
  TableRig rig;
  std::string first = "41=" + std::string(252, 'x');  // fills one 255-byte piece exactly
  // The 40 y's lose one byte to the limit, while the 39 z's just fit and need no line end.
  rig.load(first + "42=B\n" + "43=" + std::string(40, 'y') + "\n44=" + std::string(39, 'z'));
  EXPECT_EQ(rig.table.text(0x41), std::string(39, 'x'));
  EXPECT_EQ(rig.table.text(0x42), "B");  // the rest of the long line, judged on its own
  EXPECT_EQ(rig.table.text(0x43), std::string(39, 'y'));
  EXPECT_EQ(rig.table.text(0x44), std::string(39, 'z'));
}

TEST(CharTable, ATextEndsAtAZeroByte) {
  TableRig rig;
  // The s suffix keeps the zero bytes; a plain literal would end at the first one. The second
  // entry is left with an empty text.
  rig.load("41=A\0B\n42=\0C\n"s);
  EXPECT_EQ(rig.table.text(0x41), "A");
  EXPECT_FALSE(rig.table.has(0x42));
}

TEST(CharTable, ANewTableReplacesTheOld) {
  TableRig rig;
  rig.load("41=A\n8140=X\n", "first.tbl");
  rig.load("42=B\n", "second.tbl");
  EXPECT_EQ(rig.filledSlots(), 1);
  EXPECT_EQ(rig.table.text(0x42), "B");
}

TEST(CharTable, AMissingTableIsReportedAndKeepsTheOldOne) {
  TableRig rig;
  rig.load("41=A\n");
  std::string missing = rig.folder.path("no_such_table.tbl");
  // The load returns before it clears the table, so the old entry survives.
  loadTable(rig.table, missing, rig.io);
  EXPECT_EQ(rig.console.text(), "\nTable file not found: " + missing);
  EXPECT_EQ(rig.io.exitStatus, -1);
  EXPECT_EQ(rig.table.text(0x41), "A");

  // Channels of their own, so that this report is compared without the one before it.
  MemorySink console;
  Channels io(console);
  loadTable(rig.table, rig.folder.path(), io);  // a folder cannot be opened as a table
  EXPECT_EQ(console.text(), "\nTable file not found: " + rig.folder.path());
  EXPECT_EQ(rig.filledSlots(), 1);
}

TEST(CharTable, SetCutsTheTextAndAnEmptyTextEmptiesTheSlot) {
  CharTable table;
  EXPECT_FALSE(table.has(0));
  table.set(0x1234, std::string(50, 'q'));
  EXPECT_EQ(table.text(0x1234), std::string(39, 'q'));
  table.set(0x1234, "");
  EXPECT_FALSE(table.has(0x1234));
  // The highest slot, to show that clearing reaches the end of the table.
  table.set(0xFFFF, "last");
  table.clear();
  EXPECT_FALSE(table.has(0xFFFF));
}

}  // namespace
