// Fuzzes a whole textdump run: the input is split at "\n@@\n" into a script body, a table
// file, an image and a rewind file. The harness names every file itself and drops any
// fuzzed line that would open a path, so a run never touches files outside its folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "driver/program.h"
#include "fuzz_folder.h"
#include "io/sink.h"

namespace fs = std::filesystem;

namespace {

bool opensAPath(std::string_view line) {
  for (std::string_view word : {"OUT_TEXT", "LOAD_ROM", "LOAD_TABLE", "REWIND"}) {
    if (line.find(word) != std::string_view::npos) return true;
  }
  return false;
}

std::string safeScript(std::string_view body) {
  std::string script =
      "OUT_TEXT out.txt\nLOAD_ROM image.bin\nLOAD_TABLE table.tbl\nREWIND rewind.txt\n";
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end == std::string_view::npos ? body.size() : end + 1);
    body.remove_prefix(line.size());
    // A NUL ends what the reader sees of a line, so a path word could hide behind one.
    if (!opensAPath(line) && line.find('\0') == std::string_view::npos) script.append(line);
  }
  return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path& dir = fuzz::ownFolder("textdump_run_fuzz", true);
  std::string_view parts[4];
  fuzz::splitParts({reinterpret_cast<const char*>(data), size}, parts, 4);
  fuzz::writeFile(dir / "script.txt", safeScript(parts[0]));
  fuzz::writeFile(dir / "table.tbl", parts[1]);
  fuzz::writeFile(dir / "image.bin", parts[2]);
  fuzz::writeFile(dir / "rewind.txt", parts[3]);
  MemorySink out, err;
  runTextdump({"DUMP_TEXT", "script.txt"}, Console{out, err, [] { return -1; }});
  return 0;
}
