// Fuzzes the script reader with every command handler, in process and on one run state
// that is put back to its start values between inputs (run_start.h). The input is split at "\n@@\n"
// into a script body, a table, an image and a rewind file. Lines that name a path run only when the
// path can name nothing outside the target's own folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "discard_sink.h"
#include "driver/run_state.h"
#include "driver/script_reader.h"
#include "fuzz_folder.h"
#include "fuzz_script.h"
#include "run_start.h"

namespace fs = std::filesystem;

namespace {

// Letters, digits, '.', '_', '-' and blanks: no folder separator, no drive, no way out.
bool staysInFolder(std::string_view line) {
  for (char c : line) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '.' || c == '_' || c == '-' || c == ' ' || c == '\t' || c == '\r' ||
                 c == '\n';
    if (!plain) return false;
  }
  return true;
}

std::string safeScript(std::string_view body) {
  return fuzz::scriptOverOwnFiles(
      body, [](std::string_view line) { return !fuzz::namesAPath(line) || staysInFolder(line); });
}

// Files that OUT_TEXT lines made go, so that the folder stays small over millions of runs.
void removeMadeFiles(const fs::path& folder) {
  for (const auto& item : fs::directory_iterator(folder)) {
    std::string name = item.path().filename().string();
    if (name != "script.txt" && name != "table.tbl" && name != "image.bin" &&
        name != "rewind.txt") {
      fs::remove(item.path());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path& folder = fuzz::ownFolder("textdump_script_fuzz", true);
  static DiscardSink out, err;
  static auto state = std::make_unique<RunState>(Console{out, err, [] { return -1; }});
  std::string_view parts[4];
  fuzz::splitParts({reinterpret_cast<const char*>(data), size}, parts, 4);
  fuzz::writeFile(folder / "script.txt", safeScript(parts[0]));
  fuzz::writeFile(folder / "table.tbl", parts[1]);
  fuzz::writeFile(folder / "image.bin", parts[2]);
  fuzz::writeFile(folder / "rewind.txt", parts[3]);
  fuzz::putBackToStart(*state);
  runScript(*state, "script.txt");
  state->closeFiles();
  removeMadeFiles(folder);
  return 0;
}
