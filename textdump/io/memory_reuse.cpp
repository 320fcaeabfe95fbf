#include "io/memory_reuse.h"

#include <cstdlib>  // names the C library (__GLIBC__)

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void keepFreedBlocksForReuse() {
#if defined(__GLIBC__)
  // Below this a block comes from the heap, and goes back to it: the chunks of a script and
  // the pieces of a listing are a few hundred kilobytes; larger blocks kept would only
  // raise the run's peak memory.
  constexpr int kMappedFrom = 256 << 10;
  // The heap's top is given back to the system only beyond this.
  constexpr int kGivenBackFrom = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kMappedFrom);
  mallopt(M_TRIM_THRESHOLD, kGivenBackFrom);
#endif
}
