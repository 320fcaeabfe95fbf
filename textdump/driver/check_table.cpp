/*
 * Goes through a table file as loading it would and records as findings the entries that are
 * ignored, cut or given twice, and a mix of text encodings. reviewTable lets loadTable hand it
 * each line with its fate, and whyIgnored turns the fate into words. The encoding can be judged
 * only after the last line, so the callback just remembers where each sort of text first appeared.
 */
#include <algorithm>
#include <vector>

#include "driver/check_run.h"

namespace {

// A text with bytes above 0x7F that are all well-formed UTF-8 sequences of two to four bytes.
bool isUtf8(std::string_view text) {
  bool multibyte = false;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // E3 shifted right by 4 is E, so it leads three bytes; 82 is a continuation byte and fits no
    // case, which gives 0.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // Also keeps the reads below inside the text, and a length of 0 from looping forever.
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    multibyte = multibyte || length > 1;
    i += length;
  }
  // Plain ASCII gives false too, so callers ask hasHighBytes first.
  return multibyte;
}

bool hasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// Why an ignored line is worth a word: one that begins with a comment mark or is empty is not.
std::string whyIgnored(std::string_view line, TableLine fate) {
  switch (fate) {
    case TableLine::kNoEqualsSign:
      return "has no \"=\" after a key of 2, 4, 6 or 8 digits";
    case TableLine::kNotHex:
      return "has a key that is not hexadecimal";
    case TableLine::kNoSlot:
      return "has a key above FFFF, which names no code";
    case TableLine::kNotAnEntry:
      break;
    default:
      return "";
  }
  if (line.empty()) return "";
  // Where char is signed, a high byte would be negative and never reach 0x80.
  auto first = static_cast<unsigned char>(line[0]);
  if (first == ' ' || first == '\t') {
    return line.find('=') != std::string_view::npos ? "begins with white space" : "";
  }
  return first >= 0x80 ? "begins with a byte above 7F" : "";
}

}  // namespace

void reviewTable(CheckRun& run, const std::string& path) {
  CharTable scratch;
  Channels io(run.quiet);
  // 0 means the key has not been seen, as line numbers start at 1.
  std::vector<uint32_t> lineOfKey(CharTable::kSlots, 0);
  uint32_t number = 0;
  bool lineStarts = true;
  uint32_t firstUtf8 = 0;
  uint32_t firstOther = 0;
  std::string where = "the table " + shownText(path) + ", line ";
  loadTable(scratch, path, io, [&](std::string_view line, TableLine fate, uint32_t key) {
    // A piece without a line end is continued by the next one, which keeps the same number.
    if (lineStarts) ++number;
    lineStarts = !line.empty() && line.back() == '\n';
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    std::string at = where + std::to_string(number) + ": ";
    std::string why = whyIgnored(line, fate);
    if (!why.empty())
      run.find("table line ignored", at + shownText(line) + " " + why + ": ignored");
    if (fate == TableLine::kCut) {
      run.find("table text cut", at + "the text is longer than 39 bytes: it is cut");
    }
    // Only these fates come with a key that may index lineOfKey.
    if (fate != TableLine::kStored && fate != TableLine::kCut && fate != TableLine::kEmptied)
      return;
    uint32_t& before = lineOfKey[key];
    if (before != 0) {
      run.find("table key twice", at + "the key " + hexText(key) + " was given on line " +
                                      std::to_string(before) + " too: the last one wins");
    }
    // The latest line is kept, so a third entry names the second.
    before = number;
    std::string_view text = line.substr(line.find('=') + 1);
    if (!hasHighBytes(text)) return;
    uint32_t& first = isUtf8(text) ? firstUtf8 : firstOther;
    if (first == 0) first = number;
  });
  if (firstUtf8 != 0 && firstOther != 0) {
    run.find("table encodings", where + std::to_string(std::max(firstUtf8, firstOther)) +
                                    ": the table holds texts in UTF-8 (from line " +
                                    std::to_string(firstUtf8) +
                                    ") and in another encoding such as Shift_JIS (from line " +
                                    std::to_string(firstOther) + "): the listing gets both");
  }
}
