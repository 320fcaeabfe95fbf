// Reading a file at a given place without moving its position, so that several threads
// can read apart parts of one file at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Reads up to count bytes at offset into to; fewer only at the end of the file or on a
// failed read. Where the system has no such read, the reads take turns.
size_t readAt(std::FILE* file, uint64_t offset, char* to, size_t count);
