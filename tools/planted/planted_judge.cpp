/*
 * Scores a draft script against the record of what was planted. readScript replays the pointer
 * commands line by line and reduces them to sets of pointer and text pairs, and judgeDraft counts
 * how many of these match the image's own lists. Figures of several images can be summed before
 * percent turns them into rates.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "planted_image.h"

namespace {

struct ScriptReading {
  std::set<std::pair<uint32_t, uint32_t>> active;     // (pointer, text) of working lines
  std::set<std::pair<uint32_t, uint32_t>> commented;  // of "; RAW" lines
  std::set<uint32_t> texts;                           // every text a working line lists
};

// Takes the next word from the stream, so the order of calls matters. A missing word reads as 0.
uint32_t hexWord(std::istringstream& words) {
  std::string word;
  words >> word;
  return static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
}

ScriptReading readScript(const std::string& draft) {
  ScriptReading reading;
  std::istringstream lines(draft);
  std::string line;
  // These settings last from line to line until a command changes them; BASE_SET does not reset
  // rawIndex.
  uint32_t base = 0, stride = 4, rawOffset = 0, rawIndex = 0;
  while (std::getline(lines, line)) {
    bool comment = line.rfind("; RAW ", 0) == 0;
    std::istringstream words(comment ? line.substr(2) : line);
    std::string command;
    words >> command;
    if (command == "BASE_SET") {
      base = hexWord(words);
      if (words >> stride) continue;
    } else if (command == "RAW_OFFSET") {
      rawOffset = hexWord(words);
    } else if (command == "RAW_INDEX") {
      rawIndex = hexWord(words);
    } else if (command == "RAW" || command == "RAW_LOGICAL") {
      uint32_t pointer = hexWord(words);
      // Working lines store the text plus RAW_OFFSET, while comments hold the file offset itself:
      // with RAW_OFFSET C00000, C01234 means text 1234.
      uint32_t text = hexWord(words) - (comment ? 0 : rawOffset);
      if (command == "RAW_LOGICAL") {
        // The pointer word on the line is read but replaced by the running position: base 1000 and
        // stride 4 give 1000, 1004, 1008.
        pointer = base + rawIndex;
        rawIndex += stride;
      }
      if (comment) {
        reading.commented.insert({pointer, text});
        continue;
      }
      reading.texts.insert(text);
      // The pointer FFFFFFFF stands for none, so the line lists its text but adds no active
      // pointer.
      if (pointer != 0xFFFFFFFF) reading.active.insert({pointer, text});
    }
  }
  return reading;
}

}  // namespace

void DraftFigures::add(const DraftFigures& o) {
  tablePointers += o.tablePointers;
  tablePointersFound += o.tablePointersFound;
  activeLines += o.activeLines;
  activeReal += o.activeReal;
  texts += o.texts;
  textsListed += o.textsListed;
  listed += o.listed;
  listedPlanted += o.listedPlanted;
  codePointers += o.codePointers;
  codePointersFound += o.codePointersFound;
}

DraftFigures judgeDraft(const PlantedImage& image, const std::string& draft) {
  ScriptReading reading = readScript(draft);
  std::set<std::pair<uint32_t, uint32_t>> real;
  DraftFigures f;
  for (const PlantedPointer& p : image.tablePointers) {
    real.insert({p.address, p.text});
    f.tablePointers++;
    f.tablePointersFound += reading.active.count({p.address, p.text});
  }
  for (const PlantedPointer& p : image.codePointers) {
    real.insert({p.address, p.text});
    f.codePointers++;
    f.codePointersFound +=
        reading.active.count({p.address, p.text}) + reading.commented.count({p.address, p.text});
  }
  f.activeLines = reading.active.size();
  // Lines that name a decoy or a wrong text count as active but not as real, which lowers the
  // share of activeReal.
  for (const auto& line : reading.active) f.activeReal += real.count(line);
  std::set<uint32_t> planted(image.texts.begin(), image.texts.end());
  f.texts = planted.size();
  for (uint32_t text : planted) f.textsListed += reading.texts.count(text);
  f.listed = reading.texts.size();
  for (uint32_t text : reading.texts) f.listedPlanted += planted.count(text);
  return f;
}

double percent(size_t part, size_t whole) {
  // With nothing to find the result is 100, which also avoids dividing by zero.
  return whole == 0 ? 100.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}
