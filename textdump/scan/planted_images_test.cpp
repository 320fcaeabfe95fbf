// The finder on generated images of the three kinds, against what was planted in them.
#include <gtest/gtest.h>

#include "planted_image.h"
#include "scan/draft_script.h"
#include "scan/image_scan.h"

namespace {

void fillTable(CharTable& table, const TextCodes& codes) {
  table.set(0x00, "<END>");
  if (codes.lineBreak) table.set(0x0A, "<BR>");
  for (uint16_t c : codes.oneByte) table.set(c, "c");
  for (uint16_t c : codes.twoByte) table.set(c, "cc");
}

DraftFigures findOn(const PlantRequest& request) {
  TextCodes codes = ownCodes();
  PlantedImage image = plantImage(request, codes);
  CharTable table;
  fillTable(table, codes);
  ScanOptions options;
  ImageScan scan = scanImage(image.bytes, table, options);
  std::string draft;
  writeDraft(draft, {"image.bin", "image.tbl", "image.txt"}, scan, image.bytes, options.minLength);
  return judgeDraft(image, draft);
}

TEST(PlantedImages, TablesTextsAndPointersInCodeAreFound) {
  for (PlantedKind kind : {PlantedKind::kPc98, PlantedKind::kX68000, PlantedKind::kLinear24}) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(kindName(kind)) + " seed " + std::to_string(seed));
      DraftFigures f = findOn({kind, 0x40000, seed, 0});
      ASSERT_GT(f.tablePointers, 50u);
      EXPECT_GE(percent(f.tablePointersFound, f.tablePointers), 98.0);
      EXPECT_GE(percent(f.activeReal, f.activeLines), 98.0);
      EXPECT_GE(percent(f.textsListed, f.texts), 98.0);
      EXPECT_GE(percent(f.listedPlanted, f.listed), 90.0);
      if (kind != PlantedKind::kLinear24) {
        ASSERT_GT(f.codePointers, 10u);
        EXPECT_GE(percent(f.codePointersFound, f.codePointers), 80.0);
      }
    }
  }
}

}  // namespace
