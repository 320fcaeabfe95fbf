/*
 * Gets memory for long arrays by platform: aligned heap blocks, huge page hints and anonymous
 * mappings on Linux, plain malloc and calloc elsewhere.
 */
#include "io/page_memory.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void* allocateOnHugePages(size_t bytes) {
#if defined(__linux__)
  // aligned_alloc wants a size that is a multiple of the alignment.
  size_t whole = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  // Rounded up, 1 byte takes a whole 2 MiB; 0 bytes give nullptr without a throw.
  void* memory = whole == 0 ? nullptr : std::aligned_alloc(kHugePageBytes, whole);
#else
  void* memory = std::malloc(bytes);
#endif
  if (memory == nullptr && bytes > 0) throw std::bad_alloc();
  return memory;
}

void preferHugePages([[maybe_unused]] void* memory, [[maybe_unused]] size_t bytes) {
#if defined(__linux__)
  // Rounded down, 5 MiB gets the hint for its first 4 only.
  size_t whole = bytes / kHugePageBytes * kHugePageBytes;
  if (whole > 0) madvise(memory, whole, MADV_HUGEPAGE);
#endif
}

void* allocateZeroedPages(size_t bytes) {
#if defined(__linux__)
  void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap tells failure by MAP_FAILED, not by null; a size of 0 fails too.
  return memory == MAP_FAILED ? nullptr : memory;
#else
  return std::calloc(bytes, 1);
#endif
}

void freeZeroedPages(void* memory, [[maybe_unused]] size_t bytes) {
#if defined(__linux__)
  if (memory != nullptr) munmap(memory, bytes);
#else
  std::free(memory);
#endif
}
