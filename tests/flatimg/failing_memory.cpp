// Memory that runs out on demand, in place of the port's own.
#include "failing_memory.h"

#include <cstdlib>

#include "flatimg.h"

int allocationsLeft = -1;

void* portAllocate(std::size_t size) {
  if (allocationsLeft == 0) return nullptr;
  if (allocationsLeft > 0) --allocationsLeft;
  return std::malloc(size);
}

void portFree(void* block) {
  std::free(block);
}
