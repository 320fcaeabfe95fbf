// The operating system port of Flatimg kept in memory, in place of the POSIX one, for the
// fuzz target: one folder of named entries (files, links, folders, FIFOs), no system call,
// so that a run costs what the conversion costs. Its rules are the POSIX port's: a source
// is opened through links and must be a file; a new file needs a free name; a rename that
// replaces keeps a write-protected file, a folder and a FIFO; one that does not replace
// keeps whatever has the name. A write to a file opened as a source ends the process: the
// conversion must never write its source.
#pragma once

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace memory_port {

using Bytes = std::vector<unsigned char>;

struct Entry {
  enum class Kind { kFile, kLink, kFolder, kFifo };
  Kind kind = Kind::kFile;
  std::shared_ptr<Bytes> bytes;  // a file's; hard links share it
  std::string target;            // a link's
  bool writeProtected = false;
};

// Appends size bytes by memcpy: the copies of a vector go through memmove, which the
// sanitizers' runtime does byte by byte, and took an eighth of the target's time.
inline void append(Bytes& to, const unsigned char* from, std::size_t size) {
  const std::size_t at = to.size();
  to.resize(at + size);
  if (size != 0) std::memcpy(to.data() + at, from, size);
}

// The folder, by name; the tests fill and read it between conversions.
std::map<std::string, Entry>& folder();

// A new file entry holding a copy of bytes.
Entry file(const Bytes& bytes, bool writeProtected = false);
// A new file entry that takes what bytes holds, leaving it empty: no copy.
Entry takeFile(Bytes& bytes);

// How many failures the port was told to show since the last call.
int takeShownFailures();

}  // namespace memory_port
