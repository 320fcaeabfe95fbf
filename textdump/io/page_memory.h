// Memory for long arrays, taken from the system as pages. Each fresh 4 KiB page costs a page
// fault with the page zeroed; a 2 MiB huge page takes one. Linux gives huge pages only
// to memory aligned on them and asked for them (transparent huge pages in 'madvise' mode).
#pragma once

#include <cstddef>
#include <cstdlib>

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// Frees what allocateOnHugePages gave.
struct FreeHugePages {
  void operator()(void* memory) const { std::free(memory); }
};

// Uninitialised memory for bytes bytes, aligned on a huge page where huge pages exist;
// throws std::bad_alloc.
void* allocateOnHugePages(size_t bytes);
// Asks for huge pages behind the whole huge pages of memory's first bytes bytes, before
// they are written; a shorter tail keeps small pages, so that no more memory is taken
// than is written. A hint: where it is refused, the memory works all the same.
void preferHugePages(void* memory, size_t bytes);

// Zeroed memory for bytes bytes, a page faulted in only where it is first touched; nullptr
// when there is none. Where the system maps fresh pages, they are zero already: calloc
// hands back heap memory freed earlier and zeroes all of it. Freed by freeZeroedPages.
void* allocateZeroedPages(size_t bytes);
void freeZeroedPages(void* memory, size_t bytes);
