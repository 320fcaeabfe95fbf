// DCP/DCU: a 162-byte header (media type 1 at byte 0, 154 track flags, 7 unread bytes),
// then the stored tracks. A file of exactly the header and all 154 tracks is taken as
// storing every track, whatever its flags say.
#include <cstring>

#include "image_format.h"

namespace {

constexpr std::uint32_t kHeaderSize = 162;
constexpr unsigned char kMedia2hd = 1;
constexpr std::uint64_t kFullImageSize = kHeaderSize + std::uint64_t{kTrackCount} * kTrackSize;

const Text* checkDcpHeader(unsigned char* header, std::uint64_t sourceSize) {
  if (header[kMediaTypeOffset] != kMedia2hd) return &texts::kUnsupported;
  if (sourceSize == kFullImageSize) std::memset(header + kTrackFlagsOffset, 1, kTrackCount);
  return nullptr;
}

}  // namespace

const ImageFormat kDcpFormat{kHeaderSize, checkDcpHeader};
