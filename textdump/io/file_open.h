// Opening files the way a Windows program of ours sees them, on every platform.
#pragma once

#include <cstdio>
#include <string>

enum class FileMode { ReadBinary, WriteBinary };

// Opens a file as raw bytes; nullptr when it cannot be opened. A path that names a
// folder counts as a file that cannot be opened, as on Windows (POSIX would open it).
// Throws std::bad_alloc when memory for the stream ran out.
std::FILE* openFile(const std::string& path, FileMode mode);
// Whether path names a folder, which openFile counts as a file that cannot be opened.
bool namesFolder(const std::string& path);
