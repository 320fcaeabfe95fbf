#include "scan/draft_script.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

std::string hex(uint32_t value, int digits = 1) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0 || static_cast<int>(text.size()) < digits);
  return text;
}

// A kind letter and an address: appended, not prefixed, which GCC 12 mistakes for an
// overlapping copy (-Wrestrict) when the strings are short.
std::string label(char kind, uint32_t address) {
  std::string text(1, kind);
  text += hex(address, 4);
  return text;
}

std::string tableLabel(const FoundTable& table) {
  return label('t', table.address);
}

std::string entryLabel(const FoundTable& table, uint32_t index) {
  return tableLabel(table) + "_" + hex(index, 2);
}

std::string rawLine(uint32_t pointer, uint32_t text, const std::string& label) {
  return "RAW " + hex(pointer, 4) + " " + hex(text, 4) + " " + label + "\n";
}

std::string mappingText(uint32_t k) {
  auto signedK = static_cast<int32_t>(k);
  if (signedK < 0) return "value + " + hex(0u - k, 4);
  return "value - " + hex(k, 4);
}

std::string describe(const FoundTable& t) {
  static constexpr const char* kBits[] = {"", "", "16-bit", "24-bit", "32-bit"};
  return "; table at " + hex(t.address, 4) + ": " + std::to_string(t.count) + " entries, " +
         kBits[t.form.width] + (t.form.bigEndian ? " big-endian" : " little-endian") + ", stride " +
         std::to_string(t.form.stride) + ", file offset = " + mappingText(t.k) + ", " +
         std::to_string(t.distinct) + " texts, " +
         (t.sure ? "sure" : "not sure: its entries are candidates below") + "\n";
}

struct Draft {
  std::span<const uint8_t> image;
  std::string body;
  std::string candidates;
  DraftSummary summary;
  std::set<uint32_t> listed;                 // texts of active lines
  uint32_t readPosition = 0;                 // where the last DUMP left the image's read position
  std::map<uint32_t, size_t> singlesByText;  // text -> index in the scan's singles
  std::vector<bool> singleWritten;

  void candidate(uint32_t pointer, uint32_t text, const std::string& label) {
    candidates += "; " + rawLine(pointer, text, label);
    summary.candidates++;
  }
  // A DUMP leaves the read position past its last text; a later group that begins
  // before it reloads the image, which takes the position back to 0.
  void openGroup(uint32_t lowestText, const std::string& imagePath) {
    if (lowestText < readPosition) body += "LOAD_ROM " + imagePath + "\n";
  }
  void closeGroup(const std::string& name, uint32_t highestText) {
    body += "DUMP " + name + "\n";
    readPosition = terminatedEnd(image, highestText);
  }
};

// Texts that begin inside the text before them would be missed by the dump: they are
// left to the candidates.
std::set<uint32_t> overlapped(std::span<const uint8_t> image, std::vector<uint32_t> texts) {
  std::sort(texts.begin(), texts.end());
  std::set<uint32_t> inner;
  uint32_t end = 0;
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  for (uint32_t text : texts) {
    if (text < end) {
      inner.insert(text);
    } else {
      end = terminatedEnd(image, text);
    }
  }
  return inner;
}

std::vector<uint32_t> tableTexts(std::span<const uint8_t> image, const FoundTable& t) {
  std::vector<uint32_t> offsets;
  for (uint32_t i = 0; i < t.count; ++i) {
    offsets.push_back(
        readValue(image, t.address + i * t.form.stride, t.form.width, t.form.bigEndian) - t.k);
  }
  return offsets;
}

// One table's lines; its texts that begin inside others of the group go to the candidates.
void writeTableLines(Draft& draft, const FoundTable& t, const std::set<uint32_t>& inner) {
  std::vector<uint32_t> offsets = tableTexts(draft.image, t);
  std::string at = hex(t.address, 4), stride = std::to_string(t.form.stride);
  draft.body += describe(t) + "TABLE-" + std::to_string(t.form.width * 8) + " " + at + " " + at +
                " " + tableLabel(t) + " " + tableLabel(t) + "_end\n" + "BASE_SET " + at + " " +
                stride + " " + stride + "\nRAW_OFFSET " + hex(t.k) + "\nRAW_INDEX 0\n";
  bool skipped = false;
  for (uint32_t i = 0; i < t.count; ++i) {
    uint32_t pointer = t.address + i * t.form.stride;
    if (inner.count(offsets[i]) != 0) {
      draft.candidate(pointer, offsets[i], entryLabel(t, i));
      skipped = true;
      continue;
    }
    if (skipped) draft.body += "RAW_INDEX " + hex(i * t.form.stride) + "\n";
    skipped = false;
    draft.body += "RAW_LOGICAL 0 " + hex(offsets[i] + t.k, 4) + " " + entryLabel(t, i) + "\n";
    draft.summary.tablePointers++;
    draft.listed.insert(offsets[i]);
  }
  draft.summary.tables++;
}

// The tables of a group share one DUMP: a text that two of them name is written once, by
// the dump whose pointer lines name it, and a later dump would drop its pointer lines as
// those of a duplicate.
void writeGroup(Draft& draft, const std::vector<const FoundTable*>& group, const ImageScan& scan,
                const DraftNames& names) {
  std::vector<uint32_t> offsets;
  for (const FoundTable* t : group) {
    std::vector<uint32_t> own = tableTexts(draft.image, *t);
    offsets.insert(offsets.end(), own.begin(), own.end());
  }
  std::set<uint32_t> inner = overlapped(draft.image, offsets);
  draft.openGroup(*std::min_element(offsets.begin(), offsets.end()), names.image);
  for (const FoundTable* t : group) writeTableLines(draft, *t, inner);
  // The pointers outside tables that name the group's texts go in its group, for the same
  // reason.
  std::string singles;
  for (uint32_t offset : offsets) {
    auto it = draft.singlesByText.find(offset);
    if (it == draft.singlesByText.end() || draft.singleWritten[it->second]) continue;
    const SinglePointer& single = scan.singles[it->second];
    singles += rawLine(single.address, offset, label(single.inCode ? 'c' : 'p', single.address));
    draft.singleWritten[it->second] = true;
    draft.summary.singles++;
  }
  if (!singles.empty()) draft.body += "BASE_SET FFFFFFFF\nRAW_OFFSET 0\n" + singles;
  draft.closeGroup(tableLabel(*group.front()), *std::max_element(offsets.begin(), offsets.end()));
}

// The sure tables in groups of those that name a text in common (through others too), each
// group in order of its first table's address.
std::vector<std::vector<const FoundTable*>> sureGroups(std::span<const uint8_t> image,
                                                       const std::vector<FoundTable>& tables) {
  std::vector<const FoundTable*> sure;
  for (const FoundTable& t : tables) {
    if (t.sure) sure.push_back(&t);
  }
  std::vector<size_t> root(sure.size());
  for (size_t i = 0; i < root.size(); ++i) root[i] = i;
  auto find = [&root](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  std::map<uint32_t, size_t> namer;  // text -> the first table that names it
  for (size_t i = 0; i < sure.size(); ++i) {
    for (uint32_t text : tableTexts(image, *sure[i])) {
      auto [it, fresh] = namer.emplace(text, i);
      if (!fresh) root[find(i)] = find(it->second);
    }
  }
  std::map<size_t, size_t> groupOfRoot;
  std::vector<std::vector<const FoundTable*>> groups;
  for (size_t i = 0; i < sure.size(); ++i) {
    auto [it, fresh] = groupOfRoot.emplace(find(i), groups.size());
    if (fresh) groups.emplace_back();
    groups[it->second].push_back(sure[i]);
  }
  return groups;
}

// Whether a text would be read out of the bytes of a table (the tables are in order of
// address and do not overlap).
bool inTable(const std::vector<FoundTable>& tables, const DetectedText& text) {
  auto after = std::upper_bound(tables.begin(), tables.end(), text.start,
                                [](uint32_t at, const FoundTable& t) { return at < t.address; });
  if (after != tables.end() && after->address < text.end) return true;
  return after != tables.begin() && std::prev(after)->endAddress() > text.start;
}

// Whether texts[index] follows or precedes a listed text, byte to byte, through a chain of
// clean texts: a text of a block that no pointer names.
bool besideListed(const Draft& draft, const std::map<uint32_t, std::string>& lines,
                  const std::vector<DetectedText>& texts, size_t index) {
  auto listed = [&](uint32_t start) {
    return draft.listed.count(start) != 0 || lines.count(start) != 0;
  };
  auto clean = [](const DetectedText& t) { return t.bad == 0; };
  for (size_t i = index; i > 0 && texts[i - 1].end == texts[i].start && clean(texts[i - 1]); --i) {
    if (listed(texts[i - 1].start)) return true;
  }
  for (size_t i = index;
       i + 1 < texts.size() && texts[i].end == texts[i + 1].start && clean(texts[i + 1]); ++i) {
    if (listed(texts[i + 1].start)) return true;
  }
  return false;
}

void writeRest(Draft& draft, const ImageScan& scan, const DraftNames& names, int32_t minLength) {
  std::map<uint32_t, std::string> lines;  // text -> its active lines
  for (size_t i = 0; i < scan.singles.size(); ++i) {
    const SinglePointer& s = scan.singles[i];
    std::string name = label(s.inCode ? 'c' : 'p', s.address);
    if (draft.singleWritten[i]) continue;
    if (!s.sure) {
      // A candidate lists no text: one byte of code in twenty is a mov whose operand lands
      // on some short run of code that decodes.
      draft.candidate(s.address, s.offset, name);
      continue;
    }
    lines[s.offset] += rawLine(s.address, s.offset, name);
  }
  std::vector<FoundTable> sure;
  std::copy_if(scan.tables.begin(), scan.tables.end(), std::back_inserter(sure),
               [](const FoundTable& t) { return t.sure; });
  const auto& texts = scan.texts.texts();
  for (size_t i = 0; i < texts.size(); ++i) {
    const DetectedText& t = texts[i];
    auto inner = draft.listed.upper_bound(t.start);
    bool holdsListed = inner != draft.listed.end() && *inner < t.end;
    if (draft.listed.count(t.start) != 0 || lines.count(t.start) != 0 || holdsListed ||
        inTable(sure, t)) {
      continue;
    }
    bool clean = t.exactStart && t.bad == 0;
    if (!scan.texts.standsAlone(i, draft.image, minLength) &&
        !(clean && besideListed(draft, lines, texts, i))) {
      continue;
    }
    lines[t.start] = rawLine(0xFFFFFFFF, t.start, label('x', t.start));
  }
  uint32_t end = 0;
  std::string active;
  for (const auto& [text, line] : lines) {
    if (text < end) continue;  // inside the text before it: the dump would miss it
    end = terminatedEnd(draft.image, text);
    active += line;
    if (line.compare(0, 12, "RAW FFFFFFFF") == 0) {
      draft.summary.looseTexts++;
    } else {
      draft.summary.singles += static_cast<int>(std::count(line.begin(), line.end(), '\n'));
    }
    draft.listed.insert(text);
  }
  if (active.empty() && draft.candidates.empty()) return;
  draft.openGroup(lines.empty() ? 0 : lines.begin()->first, names.image);
  draft.body +=
      "; pointers outside tables, then texts that no pointer names\n"
      "BASE_SET FFFFFFFF\nRAW_OFFSET 0\n" +
      active;
  if (!draft.candidates.empty()) {
    draft.body +=
        "; not sure: delete the \"; \" of a line to make it a working line\n" + draft.candidates;
  }
  draft.body += "DUMP rest\n";
}

}  // namespace

DraftSummary writeDraft(std::string& out, const DraftNames& names, const ImageScan& scan,
                        std::span<const uint8_t> image, int32_t minLength) {
  Draft draft;
  draft.image = image;
  draft.singleWritten.assign(scan.singles.size(), false);
  for (size_t i = 0; i < scan.singles.size(); ++i) {
    if (scan.singles[i].sure) draft.singlesByText.emplace(scan.singles[i].offset, i);
  }
  draft.body =
      "; A draft dump script written by textdump FIND_POINTERS: check it before use.\n"
      "OUT_TEXT " +
      names.listing + "\nLOAD_ROM " + names.image + "\nLOAD_TABLE " + names.table + "\n";
  for (const auto& group : sureGroups(image, scan.tables)) writeGroup(draft, group, scan, names);
  for (const FoundTable& t : scan.tables) {
    if (t.sure) continue;
    draft.body += describe(t);
    for (uint32_t i = 0; i < t.count; ++i) {
      uint32_t pointer = t.address + i * t.form.stride;
      uint32_t value = readValue(image, pointer, t.form.width, t.form.bigEndian);
      draft.candidate(pointer, value - t.k, entryLabel(t, i));
    }
  }
  if (!scan.givenTable) writeRest(draft, scan, names, minLength);
  draft.summary.texts = static_cast<int>(draft.listed.size());
  out += draft.body;
  return draft.summary;
}
