// DCP/DCU: a 162-byte header (media type 1 at byte 0, 154 track flags, 7 unread bytes),
// then the stored tracks back to back, copied by the writer. A file of exactly the header and all
// 154 tracks is taken as storing every track, whatever its flags say.
#include <cstddef>

#include "image_format.h"

namespace {

struct DcpHeader {
  std::uint8_t mediaType;
  std::uint8_t trackFlags[kTrackCount];
  std::uint8_t unread[7];
};
static_assert(sizeof(DcpHeader) == 162);
static_assert(offsetof(DcpHeader, trackFlags) == 1);
static_assert(offsetof(DcpHeader, unread) == 155);

constexpr std::uint8_t kMedia2hd = 1;
constexpr std::uint64_t kFullImageSize =
    sizeof(DcpHeader) + std::uint64_t{kTrackCount} * kTrackSize;

const Text* readDcpHead(PortFile source, SourceLayout& layout) {
  DcpHeader header;
  if (!readExactly(source, &header, sizeof header)) return &texts::kReadError;
  if (header.mediaType != kMedia2hd) return &texts::kUnsupported;
  const bool storesAll = layout.sourceSize == kFullImageSize;
  for (int t = 0; t < kTrackCount; ++t) layout.track[t] = storesAll || header.trackFlags[t] != 0;
  return nullptr;
}

}  // namespace

extern const ImageReader kDcpReader{readDcpHead, nullptr, true};
