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
#include "fuzz_script.h"
#include "io/sink.h"

namespace fs = std::filesystem;

namespace {

std::string safeScript(std::string_view body) {
  return fuzz::scriptOverOwnFiles(body,
                                  [](std::string_view line) { return !fuzz::namesAPath(line); });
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
