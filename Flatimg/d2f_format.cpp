// D2F: known only by its 128-byte header, none of which is understood, so every D2F file
// is refused with the read error, whatever its header holds.
#include "image_format.h"

namespace {

constexpr std::uint32_t kHeaderSize = 128;

const Text* refuseD2f(unsigned char* /*header*/, std::uint64_t /*sourceSize*/) {
  return &texts::kReadError;
}

}  // namespace

const ImageFormat kD2fFormat{kHeaderSize, refuseD2f};
