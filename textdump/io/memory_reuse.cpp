#include "io/memory_reuse.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedBlocksForReuse() {
#if defined(__GLIBC__)
  // Below this a block comes from the heap, and goes back to it.
  constexpr int kMappedFrom = 1 << 20;
  // The heap's top is given back to the system only beyond this.
  constexpr int kGivenBackFrom = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, kGivenBackFrom);
#endif
}
