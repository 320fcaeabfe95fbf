// DIM: a 256-byte header (media type 0 at byte 0, 154 track flags, 16 unread bytes, the
// signature "DIFC" at byte 171, 81 unread bytes), then the stored tracks. The signature is
// tested before the media type.
#include <cstring>

#include "image_format.h"

namespace {

constexpr std::uint32_t kHeaderSize = 256;
constexpr unsigned char kMedia2hd = 0;
constexpr std::size_t kSignatureOffset = 171;
constexpr char kSignature[4] = {'D', 'I', 'F', 'C'};

const Text* checkDimHeader(unsigned char* header, std::uint64_t /*sourceSize*/) {
  if (std::memcmp(header + kSignatureOffset, kSignature, sizeof kSignature) != 0) {
    return &texts::kNotDim;
  }
  if (header[kMediaTypeOffset] != kMedia2hd) return &texts::kUnsupported;
  return nullptr;
}

}  // namespace

const ImageFormat kDimFormat{kHeaderSize, checkDimHeader};
