/*
 * Builds the page front to back in one string. The text-like ranges go into the coverage, the
 * coverage is cut into pixels, and both feed the tables and the data of the script. The order of
 * the parts matters to the browser: the legend declares K and writeData() declares D before the
 * page's script, which reads both as it runs. The pool, where there is one, shares out the work
 * but not the order of the output.
 */
#include "map/map_page.h"

#include <algorithm>
#include <cstdio>

#include "map/coverage.h"
#include "map/notes.h"
#include "map/page_parts.h"
#include "map/preview.h"
#include "map/text_like.h"

namespace {

void writeTotals(std::string& page, const CoverageTotals& totals, size_t imageSize) {
  auto bytes = [&](Coverage kind) { return totals.bytes[static_cast<int>(kind)]; };
  page += "<table id=\"totals\">";
  appendRow(page, {"image", std::to_string(imageSize) + " bytes"});
  // A code the table lacks is still part of a listed text, so both kinds count as listed: one byte
  // of each gives "2 in 1 texts".
  uint64_t listed = bytes(Coverage::kListed) + bytes(Coverage::kMissingCode);
  appendRow(page, {"bytes listed",
                   std::to_string(listed) + " in " + std::to_string(totals.texts) + " texts"});
  appendRow(page, {"text-like bytes left (a guess)", std::to_string(bytes(Coverage::kTextLike))});
  appendRow(page, {"pointers", std::to_string(totals.pointers) + " (" +
                                   std::to_string(bytes(Coverage::kPointer)) + " bytes)"});
  appendRow(page, {"code blocks", std::to_string(totals.codeBlocks) + " (" +
                                      std::to_string(bytes(Coverage::kCode)) + " bytes)"});
  appendRow(page, {"codes the table lacks", std::to_string(totals.missingCodes)});
  appendRow(page, {"texts missed or overlapping", std::to_string(totals.missedTexts)});
  page += "</table>\n";
}

void writeBanks(std::string& page, const MapSource& source, const CoverageMap& coverage) {
  const auto& counts = coverage.bankBytes;
  page +=
      "<table id=\"banks\"><tr><th>bank</th><th>dumped</th><th>bytes listed</th>"
      "<th>text-like bytes left</th></tr>";
  // At least one, so that an empty image still gets its row for bank 0. A bank past the image gets
  // a row only if its range says it was dumped, with zeros for its bytes.
  size_t banks = std::max(counts.size(), size_t{1});
  for (size_t bank = 0; bank < source.bankLow.size(); ++bank) {
    int32_t low = source.bankLow[bank];
    int32_t high = source.bankHigh[bank];
    // A bank with no text keeps a low above its high, such as 0x7FFFFFFF over 0, and shows "-".
    bool dumped = low <= high;
    if (bank >= banks && !dumped) continue;
    std::array<uint64_t, kCoverageKinds> c{};
    if (bank < counts.size()) c = counts[bank];
    auto kind = [&](Coverage k) { return c[static_cast<size_t>(k)]; };
    appendRow(page, {hexText(static_cast<uint32_t>(bank), 2),
                     dumped ? hexText(static_cast<uint32_t>(low), 6) + "-" +
                                  hexText(static_cast<uint32_t>(high), 6)
                            : std::string("-"),
                     std::to_string(kind(Coverage::kListed) + kind(Coverage::kMissingCode)),
                     std::to_string(kind(Coverage::kTextLike))});
  }
  page += "</table>\n";
}

// The pixels as runs, a letter for the kind ('a' untouched ... 'g' missed) and a count.
std::string runsOf(const std::vector<Coverage>& pixels) {
  std::string runs;
  // Pixels of the rows are joined without a break, so a run may go on from one bank into the next;
  // the script parts them again by the row lengths. Four pointer pixels, of value 4, give "e4".
  for (size_t i = 0; i < pixels.size();) {
    size_t j = i;
    while (j < pixels.size() && pixels[j] == pixels[i]) ++j;
    runs += static_cast<char>('a' + static_cast<int>(pixels[i]));
    runs += std::to_string(j - i);
    i = j;
  }
  return runs;
}

// A note's line of the page's data: its range, kind, label and the text under it.
void appendNote(std::string& out, const MapSource& source, const MapLimits& limits,
                const MapNote& n) {
  // The end is exclusive. Label and preview go in as base64 since their raw bytes could hold a
  // quote or a line break, or not be UTF-8, and so break the script. A pointer's preview is read
  // at the text it names, not at the pointer. The comma after the last note is allowed in a
  // script's array.
  out += '[' + std::to_string(n.begin) + ',' + std::to_string(n.end) + ',' +
         std::to_string(static_cast<int>(n.kind)) + ",\"" + base64(n.label) + "\",\"" +
         base64(previewText(source.image, source.table, n.textAddress, limits.previewCodes)) +
         "\"," + std::to_string(n.textAddress) + "],\n";
}

// The notes' lines in order; with a pool, groups of them are written side by side (each
// decodes its texts through the table) and joined.
std::string notesText(const MapSource& source, const MapLimits& limits,
                      const std::vector<MapNote>& notes) {
  constexpr size_t kNotesPerGroup = 512;
  // Rounded up: 513 notes make two groups, the second of one note, and no notes make none.
  size_t groups = (notes.size() + kNotesPerGroup - 1) / kNotesPerGroup;
  std::vector<std::string> texts(groups);
  // A job appends to its own group's string alone, so the jobs need no lock, and joining by group
  // number gives the same text as a run without a pool.
  auto writeGroup = [&](size_t g) {
    for (size_t i = g * kNotesPerGroup; i < std::min(notes.size(), (g + 1) * kNotesPerGroup); ++i) {
      appendNote(texts[g], source, limits, notes[i]);
    }
  };
  if (source.pool != nullptr && source.pool->threads() >= 2 && groups >= 2) {
    source.pool->run(groups, writeGroup);
  } else {
    for (size_t g = 0; g < groups; ++g) writeGroup(g);
  }
  std::string joined;
  size_t size = 0;
  for (const std::string& t : texts) size += t.size();
  joined.reserve(size);
  for (const std::string& t : texts) joined += t;
  return joined;
}

void writeData(std::string& page, const MapSource& source, const MapLimits& limits,
               const CoverageMap& coverage, const PixelRows& rows) {
  // Starts at 1 so that an image without rows doesn't divide by zero below.
  int32_t longest = 1;
  for (int32_t n : rows.rowPixels) longest = std::max(longest, n);
  // Whole canvas pixels per map pixel: with a width of 1152, a row of 1024 gets 1, a row of 300
  // gets 3, and a row of 6 would get 192 but is held to 8.
  int32_t scale = std::clamp(limits.canvasWidth / longest, 1, 8);
  page += "const D={bpp:" + std::to_string(rows.bytesPerPixel) + ",scale:" + std::to_string(scale) +
          ",size:" + std::to_string(source.image.size()) + ",rows:[";
  for (size_t i = 0; i < rows.rowPixels.size(); ++i) {
    if (i > 0) page += ',';
    page += std::to_string(rows.rowPixels[i]);
  }
  page += "],runs:\"" + runsOf(rows.pixels) + "\",notes:[\n";
  page += notesText(source, limits,
                    pickNotes(source.record, coverage, rows.bytesPerPixel, limits.maxNotes));
  page += "]};\n";
}

}  // namespace

std::string mapPage(const MapSource& source, const MapLimits& limits) {
  // The record's plane is handed on only for an image that fits in PassRecord::kSize; a longer one
  // is searched without it.
  const uint8_t* covered =
      source.image.size() <= PassRecord::kSize ? source.record.textPlane() : nullptr;
  std::vector<ByteRange> textLike = findTextLike(source.image, source.table, source.pool, covered);
  CoverageMap coverage =
      buildCoverage(source.record, source.image, source.table, textLike, source.pool);
  // A record that gives no granule size takes the one for the image's length, as cutting into
  // pixels needs a size above 0.
  int32_t bytesPerPixel = source.record.noteBytes();
  if (bytesPerPixel == 0) {
    bytesPerPixel = PassRecord::granuleBytes(static_cast<int32_t>(source.image.size()));
  }
  PixelRows rows = cutIntoPixels(coverage.byteKind, bytesPerPixel, source.pool);
  std::string page;
  page.reserve(1 << 20);
  page +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>textdump map of ";
  // The title is a path and may hold any character, so it is escaped here and in the heading.
  page += escapeHtml(source.title);
  page += "</title>\n<style>";
  page += kPageStyle;
  page += "</style></head>\n<body>\n<h1>textdump map of ";
  page += escapeHtml(source.title);
  page += "</h1>\n";
  appendLegend(page);
  writeTotals(page, coverage.totals, source.image.size());
  page +=
      "<p id=\"status\">not drawn</p>\n<canvas id=\"map\" width=\"1\" height=\"1\"></canvas>\n"
      "<p id=\"tip\"></p>\n<h2>Banks</h2>\n";
  writeBanks(page, source, coverage);
  page += "<script>\n";
  writeData(page, source, limits, coverage, rows);
  page += kPageScript;
  page += "</script>\n</body></html>\n";
  return page;
}
