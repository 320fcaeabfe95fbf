#include "io/large_memory.h"

#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "io/work_pool.h"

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

// The large array last given back by keepLarge, for the next that fits: memory already
// touched costs no faults and no zeroing.
struct Kept {
  std::mutex mutex;
  char* memory = nullptr;
  size_t size = 0;
};

Kept& kept() {
  static Kept one;
  return one;
}

// A kept array of at least size bytes, cut to size; nullptr when there is none.
char* takeKept(size_t size) {
  std::lock_guard<std::mutex> lock(kept().mutex);
  char* memory = kept().memory;
  if (memory == nullptr || kept().size < size) return nullptr;
  if (kept().size > size) munmap(memory + size, kept().size - size);
  kept().memory = nullptr;
  return memory;
}

bool keptFits(size_t size) {
  std::lock_guard<std::mutex> lock(kept().mutex);
  return kept().memory != nullptr && kept().size >= size;
}

// Keeps memory for the next array, giving back what was kept before.
void keep(char* memory, size_t size) {
  std::lock_guard<std::mutex> lock(kept().mutex);
  if (kept().memory != nullptr) munmap(kept().memory, kept().size);
  kept().memory = memory;
  kept().size = size;
}
#endif

void* mapLarge(size_t bytes, bool largePages) {
#if defined(__linux__)
  if (bytes >= kLargeFrom) {
    // Mapped with room to spare, then cut to a range that begins at a large page.
    size_t size = roundUp(bytes, kLargePage);
    if (char* memory = takeKept(size)) return memory;
    void* mapped = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<char*>(mapped);
    size_t head = (kLargePage - reinterpret_cast<uintptr_t>(start) % kLargePage) % kLargePage;
    char* memory = start + head;
    if (head > 0) munmap(start, head);
    if (kLargePage - head > 0) munmap(memory + size, kLargePage - head);
    // Only a wish: without it the pages are small.
    if (largePages) madvise(memory, size, MADV_HUGEPAGE);
    return memory;
  }
#else
  (void)largePages;
#endif
  return ::operator new(bytes);
}

}  // namespace

namespace {
thread_local int smallPagesScopes = 0;
}  // namespace

SmallPagesScope::SmallPagesScope() {
  ++smallPagesScopes;
}

SmallPagesScope::~SmallPagesScope() {
  --smallPagesScopes;
}

void* allocateLarge(size_t bytes) {
  return mapLarge(bytes, smallPagesScopes == 0);
}

void* allocateLargeForThreads(size_t bytes) {
  return mapLarge(bytes, false);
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

void keepLarge(void* memory, size_t bytes) {
  if (memory == nullptr) return;
#if defined(__linux__)
  if (bytes >= kLargeFrom) {
    keep(static_cast<char*>(memory), roundUp(bytes, kLargePage));
    return;
  }
#endif
  freeLarge(memory, bytes);
}

void releaseKeptLarge(WorkPool* pool) {
#if defined(__linux__)
  char* memory = nullptr;
  size_t size = 0;
  {
    std::lock_guard<std::mutex> lock(kept().mutex);
    std::swap(memory, kept().memory);
    std::swap(size, kept().size);
  }
  if (memory == nullptr) return;
  if (pool != nullptr && pool->threads() > 1) {
    // A thread that gave all of it back while a pass went on held the pass's threads up
    // whenever they met fresh memory, and the pages it still held counted in the run's
    // peak; given back in parts side by side it takes a fraction of a millisecond, and the
    // mapping, with no page left, costs next to nothing to remove.
    constexpr size_t kPage = 4096;
    size_t pages = size / kPage;
    size_t parts = pool->threads();
    pool->run(parts, [&](size_t part) {
      size_t from = pages * part / parts * kPage;
      size_t to = pages * (part + 1) / parts * kPage;
      if (to > from) madvise(memory + from, to - from, MADV_DONTNEED);
    });
    munmap(memory, size);
    return;
  }
  // Giving back many megabytes takes the system milliseconds (every page freed, and every
  // thread of the process told), which the caller, about to start a pass, need not wait for.
  try {
    std::thread([memory, size] { munmap(memory, size); }).detach();
  } catch (const std::system_error&) {
    munmap(memory, size);
  }
#else
  (void)pool;
#endif
}

void keepLargeForThreads(size_t bytes) {
#if defined(__linux__)
  if (bytes < kLargeFrom || keptFits(roundUp(bytes, kLargePage))) return;
  keepLarge(allocateLargeForThreads(bytes), bytes);
#else
  (void)bytes;
#endif
}
