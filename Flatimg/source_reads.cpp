// The reads that several kinds share.
#include "image_format.h"

bool readExactly(PortFile source, void* buffer, std::uint32_t size) {
  std::uint32_t delivered = 0;
  return portRead(source, buffer, size, &delivered) && delivered == size;
}
