// The inputs the benchmark measures on, made afresh by every run and the same bytes on
// every machine: the generators draw only on std::mt19937, whose sequence is fixed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The order in which the pointer lines of a script name their texts.
enum class ScriptKind { Random, Ascending, Descending, LogicalWithRewind };

struct ScriptShape {
  ScriptKind kind;
  int lines;
};

std::string kindName(ScriptKind kind);

// A 4 MiB image full of short Shift_JIS and ASCII texts (image.bin) and a table for
// them (table.tbl) in folder; returns the address of every text.
std::vector<uint32_t> writeImageAndTable(const fs::path& folder);

// A script of shape.lines pointer lines over the texts, its output text in the same
// folder; a LogicalWithRewind script also gets its rewind file of 10,000 entries.
// Returns the script's path.
fs::path writeScript(const fs::path& folder, const fs::path& imageFolder,
                     const std::vector<uint32_t>& texts, const ScriptShape& shape);

// A script that lists one text of a tiny image, with its image and table.
fs::path writeOneTextScript(const fs::path& folder);

// count DCP images of all 154 tracks; returns their paths.
std::vector<fs::path> writeDcpImages(const fs::path& folder, int count);
// count NFD images of the same random disk, all 154 tracks with sectors interleaved.
std::vector<fs::path> writeNfdImages(const fs::path& folder, int count);

void writeFile(const fs::path& path, const std::string& bytes);
