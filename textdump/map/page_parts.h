// The fixed parts of the map page and the escapes its texts go through.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "map/coverage.h"

// Each Coverage kind's name and colour, in the enum's order; the legend and the script
// both read them from here.
struct KindLook {
  std::string_view name;
  std::string_view color;  // #rrggbb
};
extern const KindLook kKindLooks[kCoverageKinds];

extern const std::string_view kPageStyle;
// Reads D (the data) and K (kKindLooks), draws the map, and sets #status to "drawn", or to
// "error: ..." when anything failed.
extern const std::string_view kPageScript;

// The legend, and K for the script.
void appendLegend(std::string& page);
// One table row of the given cells, escaped.
void appendRow(std::string& page, std::initializer_list<std::string> cells);
std::string hexText(uint32_t value, int digits);
std::string base64(std::string_view bytes);
// &, <, >, " escaped; bytes outside printable ASCII shown as '?': the page is ASCII, and
// a path's encoding is not known.
std::string escapeHtml(std::string_view text);
