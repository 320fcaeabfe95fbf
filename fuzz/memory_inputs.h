// The input files of a textdump target kept in memory and opened from there, in place of
// files written for every input: the file system's calls took more of each input than the
// run did. The run reads them through the same streams as files (fmemopen), so its reading
// is that of files; they have no identity, which no target's input needs.
#pragma once

#include <stdio.h>

#include <cstdio>
#include <string>

#include "io/file_open.h"

namespace fuzz {

struct MemoryInput {
  const char* name;
  std::string bytes;
};

// The files of the script over the target's own files (fuzz_script.h).
inline MemoryInput memoryInputs[] = {
    {"script.txt", {}}, {"table.tbl", {}}, {"image.bin", {}}, {"rewind.txt", {}}};

inline std::FILE* openMemoryInput(const std::string& path, FileMode mode) {
  if (mode != FileMode::ReadBinary) return nullptr;
  for (MemoryInput& input : memoryInputs) {
    // An empty string's data() is a buffer too, as fmemopen wants even for no bytes.
    if (path == input.name) return ::fmemopen(input.bytes.data(), input.bytes.size(), "rb");
  }
  return nullptr;
}

// From the first call on, the run opens the inputs in memory; other paths go to the file
// system as before.
inline void keepInputsInMemory() {
  static const bool served = (openFilesFirstWith(openMemoryInput), true);
  (void)served;
}

}  // namespace fuzz
