// Opening files the way a Windows program of ours sees them, on every platform.
#pragma once

#include <cstdio>
#include <string>

enum class FileMode { ReadBinary, WriteBinary };

// Opens a file as raw bytes; nullptr when it cannot be opened. A path that names a
// folder counts as a file that cannot be opened, as on Windows (POSIX would open it).
// Throws std::bad_alloc when memory for the stream ran out.
std::FILE* openFile(const std::string& path, FileMode mode);
// What openFile asks before the file system: the file it opened, or nullptr to leave path to
// the file system. Only the fuzz targets set one, to keep their inputs in memory.
using FileOpener = std::FILE* (*)(const std::string& path, FileMode mode);
void openFilesFirstWith(FileOpener opener);
// Whether path names a folder, which openFile counts as a file that cannot be opened.
bool namesFolder(const std::string& path);
