/*
 * Checks the map from the bytes' kinds up to the finished page and its file. Scene is a 22-byte
 * image small enough to work out by hand, with a record filled as a dump pass would fill it; the
 * coverage test and the page test share it. Larger images try the edges of banks, the work with
 * and without a pool, and the size of the page. The page is checked by searching for exact pieces
 * of its HTML and data.
 */
#include "map/map_page.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "map/coverage.h"
#include "map/map_file.h"
#include "map/notes.h"
#include "map/page_parts.h"
#include "map/preview.h"
#include "temp_folder.h"

namespace {

// The span points into s, so s has to outlive it; a temporary string would not do.
std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

PointerEntry entry(int32_t pointer, int32_t text, std::string_view label, int32_t stride = 2) {
  PointerEntry e;
  e.pointerAddress = pointer;
  e.textAddress = text;
  e.pointerStride = stride;
  e.setLabel(label);
  return e;
}

// 0x00-0x03 a pointer table, 0x04 "A?A\0" (? a code the table lacks), 0x06 a missed text
// inside it, 0x08 "BB\0" (code), 0x0C "AAB\0" no pointer reaches.
struct Scene {
  // The length is given because the bytes hold zeros, at which a plain literal would end. The
  // literal is split after \x05 since the A that follows is a hex digit and would join the escape.
  std::string image = std::string(
      "\x04\x00\x06\x00"
      "A\x05"
      "A\0"
      "BB\0"
      "\0\0\0\0"
      "AAB\0"
      "\0\0\0",
      22);
  CharTable table;
  PassRecord record;

  Scene() {
    table.set(0x41, "A");
    table.set(0x42, "B");
    table.set(0x00, "[END]");
    record.prepare(static_cast<int32_t>(image.size()));
    WalkRecorder& walk = record.callerWalk();
    // Ends are exclusive: the block covers 8, 9 and 10.
    walk.code(8, 11);
    walk.pointer(entry(0, 4, "first"));
    walk.listed(entry(0, 4, "first"), 8);
    // The text at 6 was passed by the read of the one at 4, which ended at 8, so 6 and 7 are
    // covered twice.
    walk.missed(entry(2, 6, "late"), 8);
    walk.pointer(entry(2, 6, "late"));
    record.endPass();
  }
};

TEST(Coverage, EachByteTakesTheMostTellingKindThatCoversIt) {
  Scene scene;
  CoverageMap map = buildCoverage(scene.record, bytesOf(scene.image), scene.table,
                                  findTextLike(bytesOf(scene.image), scene.table));
  using C = Coverage;
  // Bytes 6 and 7 are listed and missed at once and show the higher kind. Byte 5 has no table
  // entry, which leaves byte 4 as the only one of kind listed. The text-like range is 15 to 18,
  // its 0x00 included.
  CoverageBytes expected = {
      C::kPointer,   C::kPointer,   C::kPointer,   C::kPointer,  C::kListed,   C::kMissingCode,
      C::kMissed,    C::kMissed,    C::kCode,      C::kCode,     C::kCode,     C::kUntouched,
      C::kUntouched, C::kUntouched, C::kUntouched, C::kTextLike, C::kTextLike, C::kTextLike,
      C::kTextLike,  C::kUntouched, C::kUntouched, C::kUntouched};
  EXPECT_EQ(map.byteKind, expected);
  EXPECT_EQ(map.totals.bytes[static_cast<int>(C::kListed)], 1u);
  EXPECT_EQ(map.totals.missingCodes, 1u);
  EXPECT_EQ(map.totals.bytes[static_cast<int>(C::kTextLike)], 4u);
  EXPECT_EQ(map.totals.pointers, 2u);
  EXPECT_EQ(map.totals.texts, 1u);
  EXPECT_EQ(map.totals.missedTexts, 1u);
  // 22 bytes make six pixels, the last of only two bytes. One telling byte is enough for a pixel:
  // bytes 12 to 14 are untouched, but 15 makes theirs text-like.
  PixelRows rows = cutIntoPixels(map.byteKind, 4);
  EXPECT_EQ(rows.bytesPerPixel, 4);
  EXPECT_EQ(rows.rowPixels, std::vector<int32_t>{6});
  EXPECT_EQ(rows.pixels, (std::vector<Coverage>{C::kPointer, C::kMissed, C::kCode, C::kTextLike,
                                                C::kTextLike, C::kUntouched}));
}

TEST(Coverage, ABankIsARowAndAnythingOutsideTheImageIsLeftOut) {
  // Two whole banks and one byte: at 64 bytes per pixel, rows of 1024, 1024 and 1.
  std::string image(0x20001, '\x01');
  PassRecord record;
  record.prepare(static_cast<int32_t>(image.size()));
  EXPECT_EQ(record.noteBytes(), 64);
  WalkRecorder& walk = record.callerWalk();
  // Runs past the end of the image, so only 0x1FFFF and 0x20000 count: the last pixel of bank 1
  // and the single one of bank 2.
  walk.listed(entry(kNone, 0x1FFFF, ""), 0x30000);
  // Lies wholly outside the image: it colours no byte but still counts in the total.
  walk.pointer(entry(0x7FFFFFF0, 0, "far", 4));
  record.endPass();
  CharTable table;
  table.set(0x01, "<WAIT>");
  WorkPool pool(3);
  for (WorkPool* p : {static_cast<WorkPool*>(nullptr), &pool}) {
    CoverageMap map = buildCoverage(record, bytesOf(image), table, {}, p);
    EXPECT_EQ(map.totals.bytes[static_cast<int>(Coverage::kListed)], 2u);
    EXPECT_EQ(map.totals.pointers, 1u);
    PixelRows rows = cutIntoPixels(map.byteKind, record.noteBytes(), p);
    EXPECT_EQ(rows.rowPixels, (std::vector<int32_t>{1024, 1024, 1}));
    EXPECT_EQ(rows.pixels.size(), 2049u);
    EXPECT_EQ(rows.pixels[1023], Coverage::kUntouched);
    EXPECT_EQ(rows.pixels[2047], Coverage::kListed);
    EXPECT_EQ(rows.pixels.back(), Coverage::kListed);
  }
}

TEST(MapPage, PreviewShowsTableTextsRawCodesAndMissingBytes) {
  CharTable table;
  table.set(0x41, "A");
  table.set(0x8840, "[X]");
  std::string image(
      "A\x88\x40\x82\xA0\x05"
      "AAAA\0A",
      12);
  // 0x88 0x40 is found in the table as one code, 0x82 0xA0 is not and stays as its two raw bytes,
  // and 0x05 is shown in hex. The 0x00 ends the preview after eight codes, before the limit of 12.
  EXPECT_EQ(previewText(bytesOf(image), table, 0, 12), "A[X]\x82\xA0<$05>AAAA");
  EXPECT_EQ(previewText(bytesOf(image), table, 0, 3), "A[X]\x82\xA0");
  EXPECT_EQ(previewText(bytesOf(image), table, 11, 12), "A");
  // An address at the end of the image or below 0 gives an empty preview.
  EXPECT_EQ(previewText(bytesOf(image), table, 12, 12), "");
  EXPECT_EQ(previewText(bytesOf(image), table, -1, 12), "");
}

TEST(MapPage, ThePageHoldsTheTotalsTheRunsAndTheNotesAndNothingFromOutside) {
  Scene scene;
  std::array<int32_t, 256> low{};
  std::array<int32_t, 256> high{};
  // With high left at 0 this marks the other banks as not dumped.
  low.fill(0x7FFFFFFF);
  low[0] = 4;
  high[0] = 0xB;
  std::string page =
      mapPage({bytesOf(scene.image), scene.table, scene.record, low, high, "<script>.txt"});
  EXPECT_NE(page.find("<td>bytes listed</td><td>2 in 1 texts</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>text-like bytes left (a guess)</td><td>4</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>00</td><td>000004-00000B</td><td>2</td><td>4</td>"), std::string::npos);
  // One pixel per byte here, so the counts add up to 22.
  EXPECT_NE(page.find("runs:\"e4c1d1g2f3a4b4a3\""), std::string::npos);
  EXPECT_NE(page.find("[4,8,2,\"" + base64("first") + "\",\"" + base64("A<$05>A") + "\",4]"),
            std::string::npos);
  // The pointer at 0 has no label of its own and previews the text at 4.
  EXPECT_NE(page.find("[0,2,4,\"\",\"" + base64("A<$05>A") + "\",4]"), std::string::npos);
  EXPECT_NE(page.find("[8,11,5,\"\",\"" + base64("BB") + "\",8]"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;.txt"), std::string::npos);
  for (std::string_view loaded : {"src=", "href=", "url(", "@import", "fetch("}) {
    EXPECT_EQ(page.find(loaded), std::string::npos) << loaded;
  }
}

// A 4 MiB image with a million texts, each behind a pointer of its own.
TEST(MapPage, AMillionPointersOverFourMebibytesStayUnderTwoMegabytes) {
  std::string image(0x400000, 'A');
  for (size_t i = 3; i < image.size(); i += 4) image[i] = '\0';
  CharTable table;
  table.set(0x41, "A");
  PassRecord record;
  record.prepare(static_cast<int32_t>(image.size()));
  WalkRecorder& walk = record.callerWalk();
  for (int32_t at = 0; at < 0x400000; at += 4) {
    // Flipping this bit puts the pointer in the other half of the image from its text, so the
    // pointers stay distinct but don't come in ascending order.
    PointerEntry e = entry(at ^ 0x200000, at, "label_12345");
    walk.pointer(e);
    walk.listed(e, at + 4);
  }
  record.endPass();
  // Ranges of all zeros read as dumped, since 0 <= 0, so the table shows all 256 banks.
  std::array<int32_t, 256> low{};
  std::array<int32_t, 256> high{};
  WorkPool pool(4);
  std::string page = mapPage({bytesOf(image), table, record, low, high, "big.txt", &pool});
  // The upper bound holds because the notes are capped; the lower one would catch a page that lost
  // them.
  EXPECT_LE(page.size(), size_t{2'000'000});
  EXPECT_GT(page.size(), size_t{100'000});
  EXPECT_NE(page.find(" in 1048576 texts</td>"), std::string::npos);
  EXPECT_NE(page.find("<td>pointers</td><td>1048576 ("), std::string::npos);
}

TEST(MapFile, TheFileIsReplacedWhenCompleteAndLeftAloneWhenNotWritable) {
  TempFolder folder;
  std::string path = folder.path("map.html");
  writeFileBytes(path, "old");
  EXPECT_TRUE(writeBeside(path, "new page"));
  EXPECT_EQ(readFileBytes(path), "new page");
  EXPECT_FALSE(std::filesystem::exists(path + ".part"));
  EXPECT_FALSE(writeBeside(folder.path("missing/map.html"), "page"));
  std::filesystem::create_directory(folder.path("folder.html"));
  // The bytes can be written beside it, but the rename onto a folder fails and the file beside has
  // to go.
  EXPECT_FALSE(writeBeside(folder.path("folder.html"), "page"));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path("folder.html")));
  EXPECT_FALSE(std::filesystem::exists(folder.path("folder.html.part")));
}

}  // namespace
