// The draft dump script of FIND_POINTERS: one group of lines and a DUMP per table that is
// sure, then the pointers outside tables and the texts that no pointer names, then what
// is not sure as comment lines that become working lines when their "; " is deleted.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "scan/image_scan.h"

struct DraftNames {
  std::string image;  // as the user gave them
  std::string table;
  std::string listing;  // the OUT_TEXT of the draft
};

struct DraftSummary {
  int tables = 0;         // sure ones, written as tables
  int tablePointers = 0;  // their active entries
  int singles = 0;        // active pointers outside tables
  int looseTexts = 0;     // RAW FFFFFFFF lines
  int candidates = 0;     // comment lines
  int texts = 0;          // distinct texts the active lines list
};

// Appends the draft to out; what it writes claims a text only through an active line. For
// a table the user named (scan.givenTable) only that table's lines are written.
DraftSummary writeDraft(std::string& out, const DraftNames& names, const ImageScan& scan,
                        std::span<const uint8_t> image, int32_t minLength);
