// Which file an open stream or a path is, as the file system tells it: a path through a
// link, with "./" in front or spelt otherwise names the same file with the same identity.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

struct FileIdentity {
  uint64_t volume = 0;  // device (POSIX) or volume serial number (Windows)
  uint64_t index = 0;   // inode (POSIX) or file index (Windows)

  bool operator==(const FileIdentity&) const = default;
};

// Empty when the system cannot tell.
std::optional<FileIdentity> identityOf(std::FILE* file);
// Empty when nothing exists at path or the system cannot tell.
std::optional<FileIdentity> identityOfPath(const std::string& path);
