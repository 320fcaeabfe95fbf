// HDM: the raw 2HD disk itself, 154 tracks of 8192 bytes and nothing else, so a file of
// any other size is no 2HD image. Its tracks are copied as they stand.
#include "image_format.h"

namespace {

constexpr std::uint64_t kDiskSize = std::uint64_t{kTrackCount} * kTrackSize;

const Text* readHdmHead(PortFile /*source*/, SourceLayout& layout) {
  if (layout.sourceSize != kDiskSize) return &texts::kUnsupported;
  for (std::uint32_t& stored : layout.track) stored = 1;
  return nullptr;
}

}  // namespace

extern const ImageReader kHdmReader{readHdmHead, nullptr, true};
