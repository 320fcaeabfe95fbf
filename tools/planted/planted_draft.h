// The finder's draft of a planted image, for the tests and the bench that judge it; a header
// alone, since the generator itself does not link textdump.
#pragma once

#include <string>

#include "planted_image.h"
#include "scan/draft_script.h"
#include "scan/image_scan.h"
#include "text/char_table.h"

// A table that decodes exactly the codes the image's texts are made of.
inline void fillTable(CharTable& table, const TextCodes& codes) {
  table.set(0x00, "<END>");
  if (codes.lineBreak) table.set(0x0A, "<BR>");
  for (uint16_t c : codes.oneByte) table.set(c, "c");
  for (uint16_t c : codes.twoByte) table.set(c, "cc");
}

// The draft script that FIND_POINTERS writes for image through table, with default options.
inline std::string draftOf(const PlantedImage& image, const CharTable& table) {
  ScanOptions options;
  ImageScan scan = scanImage(image.bytes, table, options);
  std::string draft;
  writeDraft(draft, {"image.bin", "image.tbl", "image.txt"}, scan, image.bytes, options.minLength);
  return draft;
}
