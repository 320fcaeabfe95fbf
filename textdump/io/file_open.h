// Opening files the way a Windows program of ours sees them, on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class FileMode { ReadBinary, WriteBinary };

// Opens a file as raw bytes; nullptr when it cannot be opened. A path that names a
// folder counts as a file that cannot be opened, as on Windows (POSIX would open it).
std::FILE* openFile(const std::string& path, FileMode mode);

// Opens a file for writing as WriteBinary does, except that a file already there may
// keep its bytes until the caller empties it (emptyFile) before the first write: the
// system takes milliseconds to empty a long file, which a thread of the caller's can
// spend while the run goes on. Where that is not done, the file comes emptied.
std::FILE* openFileToRewrite(const std::string& path);
// The size of an open file; false when it cannot be known.
bool openFileSize(std::FILE* file, uint64_t& size);
// Cuts an open file, not yet written to, to no bytes; false when it could not be.
bool emptyFile(std::FILE* file);
