// The reads that several kinds share.
#include "image_format.h"

bool readExactly(PortFile source, void* buffer, std::uint32_t size) {
  std::uint32_t delivered = 0;
  return portRead(source, buffer, size, &delivered) && delivered == size;
}

const Text* readFlaggedTrack(PortFile source, const SourceLayout& layout, int track,
                             unsigned char* trackBuffer, bool& stored) {
  stored = layout.track[track] != 0;
  if (stored && !readExactly(source, trackBuffer, kTrackSize)) return &texts::kReadError;
  return nullptr;
}
