#include "map/draft_record.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A table of two 16-bit entries at 0 naming texts at 0x10 and 0x20 (k 0), and a single
// pointer at 0x30 naming 0x10 again; a table that is not sure counts for nothing.
TEST(DraftRecord, SureTablesAndPointersListTheirTextsAndMarkTheirBytes) {
  std::string bytes(0x40, '\0');
  bytes.replace(0, 4, std::string("\x10\x00\x20\x00", 4));
  bytes.replace(0x10, 4, std::string("ABC\0", 4));
  bytes.replace(0x20, 3, std::string("AB\0", 3));
  std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ImageScan scan;
  FoundTable sure;
  sure.address = 0;
  sure.count = 2;
  sure.form = {2, false, 2};
  sure.sure = true;
  FoundTable unsure = sure;
  unsure.address = 0x20;
  unsure.sure = false;
  scan.tables = {sure, unsure};
  scan.singles = {{0x30, 0x10, false, true}, {0x34, 0x20, false, false}};
  DraftRecord out;
  recordDraft(scan, image, out);
  std::string plane;
  for (int32_t a = 0; a < 0x24; ++a) plane += static_cast<char>('0' + out.record.textAt(a));
  EXPECT_EQ(plane, std::string(16, '0') + "2111" + std::string(12, '0') + "2110");
  EXPECT_EQ(out.record.notes.pointers, 3u);
  EXPECT_EQ(out.record.notes.listedTexts, 2u);
  EXPECT_EQ(out.bankLow[0], 0x10);
  EXPECT_EQ(out.bankHigh[0], 0x23);
}

}  // namespace
