// The whole search of FIND_POINTERS: texts, tables, then single pointers under the
// mappings the tables confirmed or the user gave.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "scan/scan_options.h"
#include "scan/single_pointers.h"
#include "scan/table_finder.h"
#include "scan/text_detector.h"

struct ImageScan {
  TextMap texts;
  std::vector<FoundTable> tables;
  std::vector<SinglePointer> singles;
  bool givenTable = false;  // the exact mode: the table the user named, and nothing else
};

// step is told the name of each stage as it begins, for a progress line.
ImageScan scanImage(
    std::span<const uint8_t> image, const CharTable& table, const ScanOptions& options,
    const std::function<void(const char*)>& step = [](const char*) {});
