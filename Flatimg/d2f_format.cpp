// D2F: known only by its 128-byte header, none of which is understood, so every D2F file
// is refused with the read error, whatever its header holds: the kind is recognised, never
// converted.
#include "image_format.h"

namespace {

struct D2fHeader {
  std::uint8_t unread[128];
};
static_assert(sizeof(D2fHeader) == 128);

const Text* refuseD2f(PortFile source, SourceLayout& /*layout*/) {
  D2fHeader header;
  readExactly(source, &header, sizeof header);
  return &texts::kReadError;
}

}  // namespace

extern const ImageReader kD2fReader{refuseD2f, nullptr, false};
