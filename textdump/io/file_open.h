// Opening files the way a Windows program of ours sees them, on every platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

enum class FileMode { ReadBinary, WriteBinary };

// Opens a file as raw bytes; nullptr when it cannot be opened. A path that names a
// folder counts as a file that cannot be opened, as on Windows (POSIX would open it).
std::FILE* openFile(const std::string& path, FileMode mode);

// Opens a file for writing as WriteBinary does, except that a file already there keeps
// its bytes, written over from the first on, until the caller cuts it (cutAtPosition):
// the system takes milliseconds to let go of a long file's memory and its place on the
// disk, and as many again to find fresh ones for the bytes written after, where writing
// over the old ones costs it half that. Where that is not done, the file comes emptied.
std::FILE* openFileToRewrite(const std::string& path);
// The size of an open file; 0 unless it is a file with bytes of its own (not a device or
// a pipe); false when it cannot be known.
bool openFileSize(std::FILE* file, uint64_t& size);
// Flushes an open file and cuts it at its position: no byte after the last one written
// stays; false when it could not be.
bool cutAtPosition(std::FILE* file);
