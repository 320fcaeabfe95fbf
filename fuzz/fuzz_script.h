// The script the textdump targets run: the target's own four files first, then the fuzzed
// body line by line, each line judged whole, so that a run opens no file it did not name.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

inline bool namesAPath(std::string_view line) {
  for (std::string_view word : {"OUT_TEXT", "LOAD_ROM", "LOAD_TABLE", "REWIND"}) {
    if (line.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// keepLine decides on every line of the body that holds no NUL. A NUL ends what the reader
// sees of a line, and a long line is read in pieces: judging the whole line means that no
// piece can hide a path behind either.
template <typename KeepLine>
std::string scriptOverOwnFiles(std::string_view body, KeepLine keepLine) {
  std::string script =
      "OUT_TEXT out.txt\nLOAD_ROM image.bin\nLOAD_TABLE table.tbl\nREWIND rewind.txt\n";
  while (!body.empty()) {
    size_t end = body.find('\n');
    std::string_view line = body.substr(0, end == std::string_view::npos ? body.size() : end + 1);
    body.remove_prefix(line.size());
    if (line.find('\0') == std::string_view::npos && keepLine(line)) script.append(line);
  }
  return script;
}

}  // namespace fuzz
