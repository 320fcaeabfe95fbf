#include "io/large_memory.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
constexpr size_t kLargePage = size_t{2} << 20;
// From this size on an array is placed on large pages.
constexpr size_t kLargeFrom = size_t{4} << 20;

size_t roundUp(size_t bytes, size_t unit) {
  return (bytes + unit - 1) / unit * unit;
}
#endif

}  // namespace

void* allocateLarge(size_t bytes) {
#if defined(__linux__)
  if (bytes >= kLargeFrom) {
    // Mapped with room to spare, then cut to a range that begins at a large page.
    size_t size = roundUp(bytes, kLargePage);
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    size_t head = (kLargePage - reinterpret_cast<uintptr_t>(start) % kLargePage) % kLargePage;
    char* memory = start + head;
    if (head > 0) munmap(start, head);
    if (kLargePage - head > 0) munmap(memory + size, kLargePage - head);
    madvise(memory, size, MADV_HUGEPAGE);  // only a wish: without it the pages are small
    return memory;
  }
#endif
  return ::operator new(bytes);
}

void freeLarge(void* memory, size_t bytes) {
  if (memory == nullptr) return;
#if defined(__linux__)
  if (bytes >= kLargeFrom) {
    munmap(memory, roundUp(bytes, kLargePage));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete(memory);
}
