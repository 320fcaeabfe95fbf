// FDI: a header of eight 32-bit fields, low byte first (0, drive type, header size, data
// size, sector size, sectors per track, heads, cylinders), padded to its header size
// (4,096 bytes as a rule); then the disk in raw order. Only the 2HD geometry is taken:
// 1,024-byte sectors, 8 to a track, 2 heads, 77 cylinders. The drive type and the data
// size are not read: the geometry tells all, and data that end early are a read error. A
// header that reaches the end of the file, leaving no data, is refused with it.
#include <cstddef>

#include "image_format.h"

namespace {

struct FdiHeader {
  std::uint8_t zero[4];
  std::uint8_t driveType[4];
  std::uint8_t headerSize[4];
  std::uint8_t dataSize[4];
  std::uint8_t sectorSize[4];
  std::uint8_t sectorsPerTrack[4];
  std::uint8_t heads[4];
  std::uint8_t cylinders[4];
};
static_assert(sizeof(FdiHeader) == 32);
static_assert(offsetof(FdiHeader, driveType) == 4);
static_assert(offsetof(FdiHeader, headerSize) == 8);
static_assert(offsetof(FdiHeader, dataSize) == 12);
static_assert(offsetof(FdiHeader, sectorSize) == 16);
static_assert(offsetof(FdiHeader, sectorsPerTrack) == 20);
static_assert(offsetof(FdiHeader, heads) == 24);
static_assert(offsetof(FdiHeader, cylinders) == 28);

bool is2hd(const FdiHeader& header) {
  return littleEndian32(header.sectorSize) == 1024 && littleEndian32(header.sectorsPerTrack) == 8 &&
         littleEndian32(header.heads) == 2 && littleEndian32(header.cylinders) == 77;
}

const Text* readFdiHead(PortFile source, SourceLayout& layout) {
  FdiHeader header;
  if (!readExactly(source, &header, sizeof header)) return &texts::kReadError;
  // A header size below the fields themselves would put the data among them.
  const std::uint32_t headerSize = littleEndian32(header.headerSize);
  if (!is2hd(header) || headerSize < sizeof header) return &texts::kUnsupported;
  if (headerSize >= layout.sourceSize || !portSeek(source, headerSize)) return &texts::kReadError;
  for (std::uint32_t& stored : layout.track) stored = 1;
  return nullptr;
}

}  // namespace

extern const ImageReader kFdiReader{readFdiHead, nullptr, true};
