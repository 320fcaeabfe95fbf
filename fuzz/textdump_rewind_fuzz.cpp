// Fuzzes the rewind reader: the first byte picks the read position that the inserts
// settle against (a rewind file read after a dump), the rest is the rewind file. The list
// must then come out in order of text address, then pointer address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "discard_sink.h"
#include "driver/commands.h"
#include "driver/run_state.h"
#include "fuzz_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const auto path = (fuzz::ownFolder("textdump_rewind_fuzz") / "rewind.txt").string();
  static const std::string line = "REWIND " + path + "\n";
  static DiscardSink out, err;
  static auto state = std::make_unique<RunState>(Console{out, err, [] { return -1; }});
  fuzz::writeFile(path, {reinterpret_cast<const char*>(data + 1), size - 1});
  state->dump.rewindList.clear();
  state->rom.seek(data[0] * 0x101);
  ScriptState script;
  rewindCommand(*state, script, ScriptLine{line, "REWIND"});
  PointerList& list = state->dump.rewindList;
  int64_t lastText = INT64_MIN, lastPointer = INT64_MIN;
  while (!list.empty()) {
    const PointerEntry& entry = list.front();
    if (entry.textAddress < lastText ||
        (entry.textAddress == lastText && entry.pointerAddress < lastPointer)) {
      std::abort();
    }
    lastText = entry.textAddress;
    lastPointer = entry.pointerAddress;
    list.popFront();
  }
  return 0;
}
