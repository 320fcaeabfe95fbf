/*
 * Checks the window's read position, its bounds and its two ways of loading. Most tests load known
 * bytes into a fresh rig, move the position, read, and then compare the byte, the address and the
 * exit status together, since a failed read must change the status yet leave the address alone.
 * The file tests write an image to a temporary folder and load it from several offsets.
 */
#include "rom/rom_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>
#include <string>

#include "temp_folder.h"
#include "testing/rom_rig.h"

namespace {

// The step of 7 is odd, so the values repeat only after 256 bytes and neighbours always differ: 3,
// 10, 17 and so on. A read that is off by one therefore gives a wrong value.
std::string countingBytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
  return bytes;
}

TEST(RomWindow, AReadPastTheDataFailsWithoutAdvancing) {
  RomRig rig;
  std::string image = countingBytes(100);
  rig.rom.loadBytes(image);
  EXPECT_EQ(rig.rom.loadedCount(), 100);
  // 0x63 is 99, the last of the 100 bytes, so this read succeeds and leaves the position at 0x64,
  // the first address out of bounds.
  rig.rom.seek(0x63);
  EXPECT_EQ(rig.rom.readBytes(1), static_cast<uint8_t>(image[99]));
  EXPECT_EQ(rig.rom.currentAddress(), 0x64);
  EXPECT_EQ(rig.io.exitStatus, 0);

  EXPECT_EQ(rig.rom.readBytes(1), 0xFF);
  EXPECT_EQ(rig.rom.currentAddress(), 0x64);
  EXPECT_EQ(rig.io.exitStatus, -1);
  uint8_t byte = 0;
  EXPECT_FALSE(rig.rom.tryRead(byte));
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(rig.rom.currentAddress(), 0x64);
  EXPECT_EQ(rig.console.text(), "");  // the reader of the byte reports, not the window
}

TEST(RomWindow, BytesTakenBeforeAFailingOneStayConsumed) {
  RomRig rig;
  rig.rom.loadBytes("\x10\x20\x30");
  rig.rom.seek(1);
  // From address 1 the reads take 0x20 and 0x30, then the third fails at address 3 and ends the
  // loop. The result is the 0xFF of the failed read, not the last good byte.
  EXPECT_EQ(rig.rom.readBytes(5), 0xFF);
  EXPECT_EQ(rig.rom.currentAddress(), 3);
  EXPECT_EQ(rig.io.exitStatus, -1);
  rig.rom.seek(0);
  EXPECT_EQ(rig.rom.readBytes(2), 0x20);
  EXPECT_EQ(rig.rom.currentAddress(), 2);
}

TEST(RomWindow, SeekSplitsTheAddressIntoPageAndOffset) {
  // The split works on the unsigned bits, so -1 is 0xFFFFFFFF: its page base is 0xFFFF0000, which
  // is -0x10000 when signed, and its offset 0xFFFF. Adding the two must give the address back.
  struct Case {
    int32_t address;
    int32_t pageBase;
    int32_t pageOffset;
  } cases[] = {{0x12345, 0x10000, 0x2345},
               {0xFFFF, 0, 0xFFFF},
               {0x7FFFFFFF, 0x7FFF0000, 0xFFFF},
               {-1, -0x10000, 0xFFFF},
               {INT32_MIN, INT32_MIN, 0}};
  RomRig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    rig.rom.seek(c.address);
    EXPECT_EQ(rig.rom.pageBase(), c.pageBase) << c.address;
    EXPECT_EQ(rig.rom.pageOffset(), c.pageOffset) << c.address;
    EXPECT_EQ(rig.rom.currentAddress(), c.address);
  }
}

TEST(RomWindow, ReadingCrossesA64KiBBoundaryWithoutASeek) {
  RomRig rig;
  std::string image = countingBytes(0x10002);
  rig.rom.loadBytes(image);
  rig.rom.seek(0xFFFF);
  EXPECT_EQ(rig.rom.readBytes(1), static_cast<uint8_t>(image[0xFFFF]));
  EXPECT_EQ(rig.rom.readBytes(1), static_cast<uint8_t>(image[0x10000]));
  EXPECT_EQ(rig.rom.currentAddress(), 0x10001);
  // Reading advances only the offset, with no carry into the page base, so the offset may grow
  // past 0xFFFF. Only a new seek would split 0x10001 into 0x10000 and 1.
  EXPECT_EQ(rig.rom.pageBase(), 0);
  EXPECT_EQ(rig.rom.pageOffset(), 0x10001);
  EXPECT_EQ(rig.io.exitStatus, 0);
}

TEST(RomWindow, EveryAddressOutsideTheDataFails) {
  // 4 is the first address past "abcd". The negative ones become large unsigned values, so the
  // same upper bound rejects them.
  const int32_t addresses[] = {-1, -0x10000, INT32_MIN, 4, 0x10000, 0x7FFFFFFF};
  for (int32_t address : addresses) {
    SCOPED_TRACE(address);
    // A rig for each address, because an exit status left at -1 by one failure would hide a
    // missing one in the next.
    RomRig rig;
    rig.rom.loadBytes("abcd");
    rig.rom.seek(address);
    EXPECT_EQ(rig.rom.readBytes(1), 0xFF) << address;
    EXPECT_EQ(rig.rom.currentAddress(), address);
    EXPECT_EQ(rig.io.exitStatus, -1);
  }
  RomRig empty;  // nothing loaded yet
  EXPECT_EQ(empty.rom.loadedCount(), 0);
  EXPECT_EQ(empty.rom.readBytes(1), 0xFF);
  EXPECT_EQ(empty.io.exitStatus, -1);
}

TEST(RomWindow, LoadReadsFromTheOffsetAndPutsThePositionAtZero) {
  TempFolder folder;
  std::string path = folder.path("image.bin");
  std::string image = countingBytes(300);
  std::ofstream(path, std::ios::binary) << image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  RomRig rig;
  EXPECT_TRUE(rig.rom.load(file, 2));
  EXPECT_EQ(rig.rom.loadedCount(), 298);
  // Moves the position away from 0, so that the check after the next load shows that loading
  // resets it.
  rig.rom.seek(0x1FF);
  EXPECT_TRUE(rig.rom.load(file, 0));
  EXPECT_EQ(rig.rom.currentAddress(), 0);
  EXPECT_EQ(rig.rom.loadedCount(), 300);
  EXPECT_EQ(rig.rom.readBytes(1), static_cast<uint8_t>(image[0]));
  EXPECT_TRUE(rig.rom.load(file, 1000));  // past the end: nothing is loaded, no failure
  EXPECT_EQ(rig.rom.loadedCount(), 0);
  EXPECT_EQ(rig.io.exitStatus, 0);
  std::fclose(file);

  // A stream that cannot be read fails its read, which is not the end of the file.
  std::FILE* unreadable = std::fopen(path.c_str(), "ab");
  ASSERT_NE(unreadable, nullptr);
  // Append mode is write-only, but the stream can still seek, so load gets as far as fread, which
  // sets the stream's error flag and makes the result false.
  EXPECT_FALSE(rig.rom.load(unreadable, 0));
  std::fclose(unreadable);
}

TEST(RomWindow, LoadTakesAtMostFourMiB) {
  std::string image = countingBytes(RomWindow::kCapacity + 5);
  RomRig rig;
  rig.rom.loadBytes(image);
  EXPECT_EQ(rig.rom.loadedCount(), RomWindow::kCapacity);
  rig.rom.seek(RomWindow::kCapacity - 1);
  EXPECT_EQ(rig.rom.readBytes(1), static_cast<uint8_t>(image[RomWindow::kCapacity - 1]));
  EXPECT_EQ(rig.rom.readBytes(1), 0xFF);
}

// The load from a file asks for huge pages from the size it finds ahead of the offset: the
// bytes are the file's from there on all the same, whole or short of a huge page.
TEST(RomWindow, LoadFromAFileTakesTheBytesFromTheOffsetWhateverTheirSize) {
  TempFolder folder;
  std::string path = folder.path("image.bin");
  std::string image = countingBytes(RomWindow::kCapacity + 9);
  std::ofstream(path, std::ios::binary) << image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  RomRig rig;
  constexpr long kHalf = RomWindow::kCapacity / 2;
  // The three offsets leave 6 bytes more than the capacity, 16 bytes more than half of it, and 91
  // bytes less than half. So they cover a capped load, one just over 2 MiB and one just short of
  // it.
  for (long offset : {3L, kHalf - 7, kHalf + 100}) {
    ASSERT_TRUE(rig.rom.load(file, offset));
    int32_t expected = std::min(RomWindow::kCapacity,
                                static_cast<int32_t>(image.size()) - static_cast<int32_t>(offset));
    // Must stop the test on a mismatch: the comparison below takes its length from the loaded span
    // alone and would run past the image if too much were loaded.
    ASSERT_EQ(rig.rom.loadedCount(), expected) << offset;
    std::span<const uint8_t> loaded = rig.rom.bytesAhead();
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), image.begin() + offset,
                           [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }))
        << offset;
  }
  std::fclose(file);
}

TEST(RomWindow, DumpBytesMarksEachByteAndFFPastTheData) {
  RomRig rig;
  rig.rom.loadBytes("\x12\xAB\x05");
  rig.rom.dumpBytes(2);
  EXPECT_EQ(rig.output(), "<$12><$AB>");
  EXPECT_EQ(rig.rom.currentAddress(), 2);
  EXPECT_EQ(rig.io.exitStatus, 0);
  // Starts at address 2, where one byte is left: 0x05 is written and consumed, then the second
  // turn fails at 3 and still writes a marker.
  rig.rom.dumpBytes(2);
  EXPECT_EQ(rig.output(), "<$12><$AB><$05><$FF>");
  EXPECT_EQ(rig.rom.currentAddress(), 3);
  EXPECT_EQ(rig.io.exitStatus, -1);
}

}  // namespace
