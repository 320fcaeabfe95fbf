// The finder on generated images of the three kinds, against what was planted in them.
#include <gtest/gtest.h>

#include "planted_draft.h"

namespace {

// The same codes write the image and fill the table, so the finder reads the alphabet that was
// planted.
DraftFigures findOn(const PlantRequest& request) {
  TextCodes codes = ownCodes();
  PlantedImage image = plantImage(request, codes);
  CharTable table;
  fillTable(table, codes);
  return judgeDraft(image, draftOf(image, table));
}

TEST(PlantedImages, TablesTextsAndPointersInCodeAreFound) {
  for (PlantedKind kind : {PlantedKind::kPc98, PlantedKind::kX68000, PlantedKind::kLinear24}) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(std::string(kindName(kind)) + " seed " + std::to_string(seed));
      DraftFigures f = findOn({kind, 0x40000, seed, 0});
      // A failed ASSERT leaves the whole test, so no rate is judged over 50 table pointers or
      // fewer.
      ASSERT_GT(f.tablePointers, 50u);
      EXPECT_GE(percent(f.tablePointersFound, f.tablePointers), 98.0);
      EXPECT_GE(percent(f.activeReal, f.activeLines), 98.0);
      EXPECT_GE(percent(f.textsListed, f.texts), 98.0);
      EXPECT_GE(percent(f.listedPlanted, f.listed), 90.0);
      // The operand searches take only 2-byte little-endian and 4-byte big-endian mappings, so a
      // 3-byte one brings no code pointers to measure.
      if (kind != PlantedKind::kLinear24) {
        ASSERT_GT(f.codePointers, 10u);
        EXPECT_GE(percent(f.codePointersFound, f.codePointers), 80.0);
      }
    }
  }
}

}  // namespace
