// Memory of the POSIX port, apart from its files so that tests can put a failing
// allocator in its place.
#include <cstdlib>

#include "flatimg.h"

void* portAllocate(std::size_t size) {
  return std::malloc(size);
}

void portFree(void* block) {
  std::free(block);
}
