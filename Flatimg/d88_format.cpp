// D88: a 0x2B0-byte header (name, 17 bytes; 9 reserved; write protect at 0x1A; media type
// at 0x1B, 0x20 for 2HD; disk size, 32-bit at 0x1C; 164 track offsets, 32-bit, from 0x20,
// offset 0 for an unformatted track; all low byte first). At each track offset stand its
// sectors, each a 16-byte header followed by its data, in any order. A 2HD track t holds
// sectors C t/2, H t%2, R 1 to 8 of N 3 (1,024 bytes) and becomes those sectors in the
// order of R; an unformatted track becomes zeros. Anything else (other sector sizes or
// counts, a missing or doubled R, a C or H of another track, as when an offset points into
// another track's sectors, a formatted track past the 154 of a 2HD disk, another media
// type) is no 2HD image. Density, deleted mark and status have no place in an xdf and are
// not read, nor are the write protect and the disk size: the offsets tell where the data are.
//
// The tracks are stored where their offsets say, so they are found by seeking. Every
// track's sector headers are read and checked before anything is written, so that a disk
// of another layout, or one whose headers cannot be read, leaves no output; data that end
// early are found while the tracks are copied. A source of a full image is held in memory
// (holdSource), so that its sector headers and data need no read of their own: 200
// conversions took 0.455 s against 1.378 s with a seek and two reads for each sector (172
// against 1,069 ms of CPU). A larger source is read piece by piece.
#include <cstddef>
#include <cstring>

#include "image_format.h"

namespace {

constexpr int kTableTracks = 164;

struct D88Header {
  char name[17];
  std::uint8_t reserved[9];
  std::uint8_t writeProtect;
  std::uint8_t mediaType;
  std::uint8_t diskSize[4];
  std::uint8_t trackOffsets[kTableTracks][4];
};
static_assert(sizeof(D88Header) == 0x2B0);
static_assert(offsetof(D88Header, reserved) == 0x11);
static_assert(offsetof(D88Header, writeProtect) == 0x1A);
static_assert(offsetof(D88Header, mediaType) == 0x1B);
static_assert(offsetof(D88Header, diskSize) == 0x1C);
static_assert(offsetof(D88Header, trackOffsets) == 0x20);

struct D88SectorHeader {
  std::uint8_t c;
  std::uint8_t h;
  std::uint8_t r;
  std::uint8_t n;
  std::uint8_t sectorCount[2];
  std::uint8_t density;
  std::uint8_t deletedMark;
  std::uint8_t status;
  std::uint8_t reserved[5];
  std::uint8_t dataSize[2];
};
static_assert(sizeof(D88SectorHeader) == 16);
static_assert(offsetof(D88SectorHeader, h) == 1);
static_assert(offsetof(D88SectorHeader, r) == 2);
static_assert(offsetof(D88SectorHeader, n) == 3);
static_assert(offsetof(D88SectorHeader, sectorCount) == 4);
static_assert(offsetof(D88SectorHeader, density) == 6);
static_assert(offsetof(D88SectorHeader, deletedMark) == 7);
static_assert(offsetof(D88SectorHeader, status) == 8);
static_assert(offsetof(D88SectorHeader, reserved) == 9);
static_assert(offsetof(D88SectorHeader, dataSize) == 14);

constexpr std::uint8_t kMedia2hd = 0x20;
constexpr int kSectors = 8;
constexpr std::uint8_t kSizeCode1024 = 3;
constexpr std::uint32_t kSectorSize = 1024;
constexpr std::uint32_t kStoredSectorSize = sizeof(D88SectorHeader) + kSectorSize;
static_assert(std::size_t{kSectors} * kSectorSize == kTrackSize);

bool is2hdSector(const D88SectorHeader& sector, int track) {
  return sector.c == track / 2 && sector.h == track % 2 && sector.n == kSizeCode1024 &&
         littleEndian16(sector.dataSize) == kSectorSize &&
         littleEndian16(sector.sectorCount) == kSectors && sector.r >= 1 && sector.r <= kSectors;
}

// Reads the sectors of the track at offset, their data into trackBuffer in the order of R;
// with no buffer, only their headers are checked and the data passed over.
const Text* readSectors(PortFile source, const SourceLayout& layout, int track,
                        std::uint32_t offset, unsigned char* trackBuffer) {
  unsigned seen = 0;
  for (int i = 0; i < kSectors; ++i) {
    const std::uint64_t at = std::uint64_t{offset} + std::uint64_t{kStoredSectorSize} * i;
    D88SectorHeader sector;
    if (!readAt(source, layout, at, &sector, sizeof sector)) return &texts::kReadError;
    const unsigned bit = 1u << (sector.r & 31);
    if (!is2hdSector(sector, track) || (seen & bit) != 0) return &texts::kUnsupported;
    seen |= bit;
    if (trackBuffer != nullptr &&
        !readAt(source, layout, at + sizeof sector,
                trackBuffer + std::size_t{sector.r - 1u} * kSectorSize, kSectorSize)) {
      return &texts::kReadError;
    }
  }
  return nullptr;
}

// Some writers keep a shorter table and put the first track right behind it, so the table
// ends where the lowest offset seen so far begins.
int tableLength(const D88Header& header) {
  std::uint32_t lowest = UINT32_MAX;
  int length = 0;
  for (; length < kTableTracks; ++length) {
    if (offsetof(D88Header, trackOffsets) + sizeof header.trackOffsets[0] * length >= lowest) break;
    const std::uint32_t offset = littleEndian32(header.trackOffsets[length]);
    if (offset != 0 && offset < lowest) lowest = offset;
  }
  return length;
}

const Text* readD88Head(PortFile source, SourceLayout& layout) {
  if (!holdSource(source, layout)) return &texts::kReadError;
  D88Header header;
  if (!readAt(source, layout, 0, &header, sizeof header)) return &texts::kReadError;
  if (header.mediaType != kMedia2hd) return &texts::kUnsupported;
  const int length = tableLength(header);
  for (int t = kTrackCount; t < length; ++t) {
    if (littleEndian32(header.trackOffsets[t]) != 0) return &texts::kUnsupported;
  }
  for (int t = 0; t < kTrackCount && t < length; ++t) {
    layout.track[t] = littleEndian32(header.trackOffsets[t]);
  }
  for (int t = 0; t < kTrackCount; ++t) {
    if (layout.track[t] == 0) continue;
    if (const Text* reason = readSectors(source, layout, t, layout.track[t], nullptr)) {
      return reason;
    }
  }
  return nullptr;
}

const Text* readD88Tracks(PortFile source, const SourceLayout& layout, int first, int count,
                          unsigned char* tracks, int* read) {
  for (*read = 0; *read < count; ++*read) {
    const int t = first + *read;
    unsigned char* const track = tracks + std::size_t{kTrackSize} * *read;
    if (layout.track[t] == 0) {
      std::memset(track, 0, kTrackSize);
    } else if (const Text* reason = readSectors(source, layout, t, layout.track[t], track)) {
      return reason;
    }
  }
  return nullptr;
}

}  // namespace

extern const ImageReader kD88Reader{readD88Head, readD88Tracks, true};
