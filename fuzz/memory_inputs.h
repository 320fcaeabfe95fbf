// The input files of a textdump target kept in memory and opened from there, in place of
// files written for every input: the file system's calls and each text's read buffer took
// more of an input than the run did. The texts are read by readers over memory, whose
// pieces are those of a file; the image through a stream over memory (fmemopen). None has
// an identity, which no target's input needs.
#pragma once

#include <stdio.h>

#include <cstdio>
#include <string>

#include "io/file_open.h"
#include "io/text_reader.h"

namespace fuzz {

struct MemoryInput {
  const char* name;
  std::string bytes;
};

// The files of the script over the target's own files (fuzz_script.h).
inline MemoryInput memoryInputs[] = {
    {"script.txt", {}}, {"table.tbl", {}}, {"image.bin", {}}, {"rewind.txt", {}}};

inline const std::string* memoryInput(const std::string& path) {
  for (const MemoryInput& input : memoryInputs) {
    if (path == input.name) return &input.bytes;
  }
  return nullptr;
}

inline std::FILE* openMemoryInput(const std::string& path, FileMode mode) {
  const std::string* bytes = mode == FileMode::ReadBinary ? memoryInput(path) : nullptr;
  if (bytes == nullptr) return nullptr;
  // An empty string's data() is a buffer too, as fmemopen wants even for no bytes.
  return ::fmemopen(const_cast<char*>(bytes->data()), bytes->size(), "rb");
}

// From the first call on, the run opens the inputs in memory; other paths go to the file
// system as before.
inline void keepInputsInMemory() {
  static const bool served = [] {
    TextReader::openFirstFrom(memoryInput);
    openFilesFirstWith(openMemoryInput);
    return true;
  }();
  (void)served;
}

}  // namespace fuzz
