// DIM: a 256-byte header (media type 0 at byte 0, 154 track flags, 16 unread bytes, the
// signature "DIFC" at byte 171, 81 unread bytes), then the stored tracks back to back. The
// signature is tested before the media type, and its letter case matters.
#include <cstddef>
#include <cstring>

#include "image_format.h"

namespace {

struct DimHeader {
  std::uint8_t mediaType;
  std::uint8_t trackFlags[kTrackCount];
  std::uint8_t unread[16];
  char signature[4];
  std::uint8_t unreadTail[81];
};
static_assert(sizeof(DimHeader) == 256);
static_assert(offsetof(DimHeader, trackFlags) == 1);
static_assert(offsetof(DimHeader, signature) == 171);
static_assert(offsetof(DimHeader, unreadTail) == 175);

constexpr std::uint8_t kMedia2hd = 0;
constexpr char kSignature[4] = {'D', 'I', 'F', 'C'};

const Text* readDimHead(PortFile source, SourceLayout& layout) {
  DimHeader header;
  if (!readExactly(source, &header, sizeof header)) return &texts::kReadError;
  if (std::memcmp(header.signature, kSignature, sizeof kSignature) != 0) return &texts::kNotDim;
  if (header.mediaType != kMedia2hd) return &texts::kUnsupported;
  for (int t = 0; t < kTrackCount; ++t) layout.track[t] = header.trackFlags[t] != 0;
  return nullptr;
}

}  // namespace

extern const ImageReader kDimReader{readDimHead, nullptr, true};
