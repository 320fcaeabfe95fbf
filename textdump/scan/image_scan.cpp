/*
 * Runs the search in the order its stages feed each other: texts come first because a table entry
 * counts only when it lands on one, and the tables then give the search of single pointers its
 * mappings and the bytes already claimed.
 */
#include "scan/image_scan.h"

#include <algorithm>

ImageScan scanImage(std::span<const uint8_t> image, const CharTable& table,
                    const ScanOptions& options, const std::function<void(const char*)>& step) {
  ImageScan scan;
  auto size = static_cast<uint32_t>(image.size());
  uint32_t end = std::min(options.end, size);
  step("texts");
  scan.texts = detectTexts(image, table, {options.minLength, options.begin, end});
  ScanField field{image, scan.texts, options.begin, end};
  step("tables");
  if (options.tableAddress) {
    scan.givenTable = true;
    FoundTable given = readGivenTable(field, options);
    if (given.count > 0) scan.tables.push_back(given);
    return scan;
  }
  scan.tables = findTables(field, options);
  step("pointers in code");
  std::vector<Mapping> mappings;
  for (const FoundTable& t : scan.tables) {
    if (t.sure && std::find(mappings.begin(), mappings.end(), t.mapping()) == mappings.end()) {
      mappings.push_back(t.mapping());
    }
  }
  // The offset fixes neither width nor byte order, so with both left at 0 it stands for six
  // mappings; order 1 keeps the little-endian three, order 2 the big-endian.
  if (options.offset) {
    for (int width : {2, 3, 4}) {
      if (options.width != 0 && width != options.width) continue;
      for (bool big : {false, true}) {
        if (options.order != 0 && big != (options.order == 2)) continue;
        Mapping given{width, big, *options.offset};
        if (std::find(mappings.begin(), mappings.end(), given) == mappings.end()) {
          mappings.push_back(given);
        }
      }
    }
  }
  scan.singles = findSinglePointers(field, mappings, TakenBytes(scan.tables, scan.texts));
  return scan;
}
