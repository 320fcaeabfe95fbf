// NFD, in its revisions r0 and r1. Both open with the same 0x120 bytes: the signature
// "T98FDDIMAGE.R0" or "T98FDDIMAGE.R1" with its NUL, a comment, the header size (32-bit
// at 0x110: where the data begin), write protect and heads. r0 then holds a fixed table of
// 163 tracks x 26 sector entries of 16 bytes, an entry with C 0xFF being no sector. r1
// holds 164 track offsets (0 for no track), each leading to a block within the header: a
// 16-bit count of sector entries and one of special-read entries, then those entries. The
// data follow the header in the order of the entries, with no offsets of their own: each
// sector's 128 << N bytes (in r1 once more for each retry, the first copy being the
// sector's), then in r1 each special entry's length once more for each retry.
//
// A 2HD track holds sectors R 1 to 8 of N 3 with the C and H of the track, each at most
// once and in any order, and becomes them in the order of R: a sector or a track that is
// not there becomes zeros. Other sizes or numbers, a C or H of another track, a sector past
// track 153, or track offsets that fall or leave the header are no 2HD image. Special-read
// entries give no sectors: their bytes are passed over. Density, deleted mark, status,
// device type, write protect, heads and comment have no place in an xdf and are not read.
//
// Every entry is checked, and the data's end found, before anything is written, so that a
// refused or cut file leaves no output. The layout keeps the offset of each track's data
// and the R of its entries in their order; only a track with retry copies has its entries
// read again when it is delivered (the copies' counts do not fit in the layout's word).
// Reads go to the source held in memory (holdSource), or to the file when it is too large
// to hold.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "image_format.h"

namespace {

constexpr int kR0Tracks = 163;
constexpr int kR0Slots = 26;
constexpr int kR1Tracks = 164;

struct NfdHead {
  char signature[15];
  std::uint8_t reserved;
  char comment[0x100];
  std::uint8_t headerSize[4];
  std::uint8_t writeProtect;
  std::uint8_t heads;
  std::uint8_t reserved2[10];
};
static_assert(sizeof(NfdHead) == 0x120);
static_assert(offsetof(NfdHead, comment) == 0x10);
static_assert(offsetof(NfdHead, headerSize) == 0x110);
static_assert(offsetof(NfdHead, writeProtect) == 0x114);
static_assert(offsetof(NfdHead, heads) == 0x115);

// The part of a sector entry that both revisions share.
struct NfdSectorId {
  std::uint8_t c;  // r0: 0xFF for no sector
  std::uint8_t h;
  std::uint8_t r;
  std::uint8_t n;
  std::uint8_t mfm;
  std::uint8_t deletedMark;
  std::uint8_t status;
  std::uint8_t st0, st1, st2;
};
static_assert(sizeof(NfdSectorId) == 10);

struct NfdR0Sector {
  NfdSectorId id;
  std::uint8_t deviceType;
  std::uint8_t reserved[5];
};
static_assert(sizeof(NfdR0Sector) == 16);
static_assert(offsetof(NfdR0Sector, deviceType) == 10);

using NfdR0Track = NfdR0Sector[kR0Slots];
constexpr std::uint32_t kR0TableAt = sizeof(NfdHead);
// The table and 16 reserved bytes: where the data begin in every r0 file.
constexpr std::uint32_t kR0HeaderSize = kR0TableAt + kR0Tracks * sizeof(NfdR0Track) + 16;
static_assert(kR0HeaderSize == 0x10A10);

struct NfdR1Header {
  NfdHead head;
  std::uint8_t trackOffsets[kR1Tracks][4];
  std::uint8_t additionalInfo[4];
  std::uint8_t reserved[12];
};
static_assert(sizeof(NfdR1Header) == 0x3C0);
static_assert(offsetof(NfdR1Header, trackOffsets) == 0x120);
static_assert(offsetof(NfdR1Header, additionalInfo) == 0x3B0);

struct NfdR1TrackId {
  std::uint8_t sectorCount[2];
  std::uint8_t specialCount[2];
  std::uint8_t reserved[12];
};
static_assert(sizeof(NfdR1TrackId) == 16);

struct NfdR1Sector {
  NfdSectorId id;
  std::uint8_t retries;  // the sector's data are stored 1 + retries times
  std::uint8_t deviceType;
  std::uint8_t reserved[4];
};
static_assert(sizeof(NfdR1Sector) == 16);
static_assert(offsetof(NfdR1Sector, retries) == 10);
static_assert(offsetof(NfdR1Sector, deviceType) == 11);

struct NfdR1Special {
  std::uint8_t command;
  std::uint8_t c, h, r, n;
  std::uint8_t status;
  std::uint8_t st0, st1, st2;
  std::uint8_t retries;
  std::uint8_t dataSize[4];  // stored 1 + retries times
  std::uint8_t deviceType;
  std::uint8_t reserved;
};
static_assert(sizeof(NfdR1Special) == 16);
static_assert(offsetof(NfdR1Special, retries) == 9);
static_assert(offsetof(NfdR1Special, dataSize) == 10);
static_assert(offsetof(NfdR1Special, deviceType) == 14);

constexpr int kSectors = 8;
constexpr std::uint8_t kSizeCode1024 = 3;
constexpr std::uint32_t kSectorSize = 1024;
static_assert(std::size_t{kSectors} * kSectorSize == kTrackSize);

enum class Revision { kNone, kR0, kR1 };

Revision revisionOf(const NfdHead& head) {
  if (std::memcmp(head.signature, "T98FDDIMAGE.R0", sizeof head.signature) == 0) {
    return Revision::kR0;
  }
  if (std::memcmp(head.signature, "T98FDDIMAGE.R1", sizeof head.signature) == 0) {
    return Revision::kR1;
  }
  return Revision::kNone;
}

// The sectors of one track in the order of their entries, as the data hold them.
struct TrackSectors {
  int count = 0;
  std::uint8_t r[kSectors] = {};
  std::uint32_t copies[kSectors] = {};
  unsigned seen = 0;  // bit R for each R met

  // False when the sector has no place on this track of a 2HD disk.
  bool add(int track, const NfdSectorId& id, std::uint32_t storedCopies) {
    const unsigned bit = 1u << (id.r & 31);
    if (track >= kTrackCount || id.n != kSizeCode1024 || id.r < 1 || id.r > kSectors ||
        (seen & bit) != 0 || id.c != track / 2 || id.h != track % 2) {
      return false;
    }
    seen |= bit;
    r[count] = id.r;
    copies[count] = storedCopies;
    ++count;
    return true;
  }
  // The layout's word of the track: the count in bits 0 to 3, then R - 1 of each entry in
  // 3 bits; kEntriesReread where a sector has retry copies.
  static constexpr std::uint32_t kEntriesReread = 1u << 31;
  std::uint32_t word() const {
    std::uint32_t word = static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
      if (copies[i] != 1) return kEntriesReread;
      word |= std::uint32_t{r[i] - 1u} << (4 + 3 * i);
    }
    return word;
  }
  static TrackSectors ofWord(std::uint32_t word) {
    TrackSectors sectors;
    sectors.count = static_cast<int>(word & 0xF);
    for (int i = 0; i < sectors.count; ++i) {
      sectors.r[i] = static_cast<std::uint8_t>(((word >> (4 + 3 * i)) & 7) + 1);
      sectors.copies[i] = 1;
      sectors.seen |= 1u << sectors.r[i];
    }
    return sectors;
  }
  std::uint64_t dataSize() const {
    std::uint64_t size = 0;
    for (int i = 0; i < count; ++i) size += std::uint64_t{copies[i]} * kSectorSize;
    return size;
  }
};

const Text* takeR0Sectors(const NfdR0Track& slots, int track, TrackSectors& sectors) {
  for (const NfdR0Sector& slot : slots) {
    if (slot.id.c != 0xFF && !sectors.add(track, slot.id, 1)) {
      return &texts::kUnsupported;
    }
  }
  return nullptr;
}

const Text* readR0Sectors(PortFile source, const SourceLayout& layout, int track,
                          TrackSectors& sectors) {
  NfdR0Track slots;
  if (!readAt(source, layout, kR0TableAt + std::uint64_t{sizeof slots} * track, slots,
              sizeof slots)) {
    return &texts::kReadError;
  }
  return takeR0Sectors(slots, track, sectors);
}

// Reads the block of a track at offset: its sector entries into sectors, and the number of
// its special entries, which follow them. The block must end within the header.
const Text* readR1Block(PortFile source, const SourceLayout& layout, std::uint32_t offset,
                        std::uint32_t headerSize, int track, TrackSectors& sectors,
                        std::uint32_t& specialCount) {
  NfdR1TrackId id;
  if (!readAt(source, layout, offset, &id, sizeof id)) return &texts::kReadError;
  const std::uint32_t sectorCount = littleEndian16(id.sectorCount);
  specialCount = littleEndian16(id.specialCount);
  const std::uint64_t end = std::uint64_t{offset} + sizeof id +
                            std::uint64_t{sizeof(NfdR1Sector)} * (sectorCount + specialCount);
  if (end > headerSize || sectorCount > kSectors) return &texts::kUnsupported;
  NfdR1Sector entries[kSectors];
  if (!readAt(source, layout, std::uint64_t{offset} + sizeof id, entries,
              sizeof entries[0] * sectorCount)) {
    return &texts::kReadError;
  }
  for (std::uint32_t i = 0; i < sectorCount; ++i) {
    if (!sectors.add(track, entries[i].id, 1u + entries[i].retries)) return &texts::kUnsupported;
  }
  return nullptr;
}

// The bytes of the count special entries at offset.
const Text* readSpecialsSize(PortFile source, const SourceLayout& layout, std::uint64_t offset,
                             std::uint32_t count, std::uint64_t& size) {
  NfdR1Special entries[64];
  size = 0;
  for (std::uint32_t done = 0; done < count;) {
    const std::uint32_t now = std::min<std::uint32_t>(count - done, std::size(entries));
    if (!readAt(source, layout, offset + std::uint64_t{sizeof entries[0]} * done, entries,
                sizeof entries[0] * now)) {
      return &texts::kReadError;
    }
    for (std::uint32_t i = 0; i < now; ++i) {
      size += (1u + std::uint64_t{entries[i].retries}) * littleEndian32(entries[i].dataSize);
    }
    done += now;
  }
  return nullptr;
}

// Where the data of each track begin, walked from the header's end. With at most 164 x
// 65,535 special entries of 256 x 4 GiB each, the walk stays below 2^64.
struct DataWalk {
  std::uint64_t offset;
  bool pastWord = false;  // a track's data begin where a layout word cannot say

  void track(SourceLayout& layout, int t, const TrackSectors& sectors) {
    if (sectors.count == 0 || t >= kTrackCount) return;
    if (offset > UINT32_MAX) pastWord = true;
    layout.track[t] = static_cast<std::uint32_t>(offset);
    layout.sectors[t] = sectors.word();
    offset += sectors.dataSize();
  }
};

// Reads the table 16 tracks at a time where the source is not held; a read for each track
// made 200 r0 conversions 1.1x slower (280 against 253 ms).
const Text* readR0Tracks(PortFile source, SourceLayout& layout, DataWalk& walk) {
  NfdR0Track slots[16];
  for (int first = 0; first < kR0Tracks; first += static_cast<int>(std::size(slots))) {
    const int count = std::min<int>(kR0Tracks - first, std::size(slots));
    if (!readAt(source, layout, kR0TableAt + std::uint64_t{sizeof slots[0]} * first, slots,
                sizeof slots[0] * count)) {
      return &texts::kReadError;
    }
    for (int i = 0; i < count; ++i) {
      TrackSectors sectors;
      if (const Text* reason = takeR0Sectors(slots[i], first + i, sectors)) return reason;
      walk.track(layout, first + i, sectors);
    }
  }
  return nullptr;
}

const Text* readR1Tracks(PortFile source, const NfdR1Header& header, SourceLayout& layout,
                         DataWalk& walk) {
  const std::uint32_t headerSize = littleEndian32(header.head.headerSize);
  std::uint32_t previous = 0;
  for (int t = 0; t < kR1Tracks; ++t) {
    const std::uint32_t offset = littleEndian32(header.trackOffsets[t]);
    if (offset == 0) continue;
    if (offset < sizeof header || offset <= previous) return &texts::kUnsupported;
    previous = offset;
    TrackSectors sectors;
    std::uint32_t specialCount = 0;
    std::uint64_t specialsSize = 0;
    if (const Text* reason =
            readR1Block(source, layout, offset, headerSize, t, sectors, specialCount)) {
      return reason;
    }
    const std::uint64_t specialsAt =
        std::uint64_t{offset} + sizeof(NfdR1TrackId) + sizeof(NfdR1Sector) * sectors.count;
    if (const Text* reason =
            readSpecialsSize(source, layout, specialsAt, specialCount, specialsSize)) {
      return reason;
    }
    walk.track(layout, t, sectors);
    walk.offset += specialsSize;
  }
  return nullptr;
}

// A source of a full image is held whole, so that its header and its tracks need no read
// of their own: 200 conversions (half r1) took 0.530 s against 0.573 s with a seek and a
// read for each piece of the header and each run of tracks (180 against 217 ms of CPU).
const Text* readNfdHead(PortFile source, SourceLayout& layout) {
  if (!holdSource(source, layout)) return &texts::kReadError;
  NfdR1Header header;
  std::uint32_t delivered = 0;
  if (!readFrom(source, layout, 0, &header.head, sizeof header.head, &delivered)) {
    return &texts::kReadError;
  }
  if (delivered < sizeof header.head.signature) return &texts::kUnsupported;
  const Revision revision = revisionOf(header.head);
  if (revision == Revision::kNone) return &texts::kUnsupported;
  if (delivered < sizeof header.head) return &texts::kReadError;
  const std::uint32_t headerSize = littleEndian32(header.head.headerSize);
  if (headerSize < (revision == Revision::kR0 ? kR0HeaderSize : sizeof header)) {
    return &texts::kUnsupported;
  }
  if (layout.sourceSize < headerSize) return &texts::kReadError;
  DataWalk walk{headerSize};
  if (revision == Revision::kR0) {
    if (const Text* reason = readR0Tracks(source, layout, walk)) return reason;
  } else {
    if (!readAt(source, layout, sizeof header.head, header.trackOffsets,
                sizeof header - sizeof header.head)) {
      return &texts::kReadError;
    }
    if (const Text* reason = readR1Tracks(source, header, layout, walk)) return reason;
  }
  if (walk.offset > layout.sourceSize) return &texts::kReadError;
  return walk.pastWord ? &texts::kUnsupported : nullptr;
}

// Reads the entries of a stored track again: the head up to the track's offset tells the
// revision and, in r1, where the track's block lies.
const Text* readTrackSectors(PortFile source, const SourceLayout& layout, int track,
                             TrackSectors& sectors) {
  NfdR1Header header;
  const std::uint32_t headSize = offsetof(NfdR1Header, trackOffsets) + std::size_t{4} * (track + 1);
  if (!readAt(source, layout, 0, &header, headSize)) return &texts::kReadError;
  switch (revisionOf(header.head)) {
    case Revision::kR0:
      return readR0Sectors(source, layout, track, sectors);
    case Revision::kR1: {
      std::uint32_t specialCount = 0;
      return readR1Block(source, layout, littleEndian32(header.trackOffsets[track]),
                         littleEndian32(header.head.headerSize), track, sectors, specialCount);
    }
    case Revision::kNone:
      break;
  }
  return &texts::kUnsupported;
}

// The first copy of each sector straight into its slot R - 1, and zeros in the slots of
// the R that the track lacks. From a held source these are copies in memory; a source too
// large to hold takes a seek and a read for each sector.
const Text* readSectorsInPlace(PortFile source, const SourceLayout& layout, std::uint32_t offset,
                               const TrackSectors& sectors, unsigned char* trackBuffer) {
  std::uint64_t at = offset;
  for (int i = 0; i < sectors.count; ++i) {
    if (!readAt(source, layout, at, trackBuffer + std::size_t{kSectorSize} * (sectors.r[i] - 1u),
                kSectorSize)) {
      return &texts::kReadError;
    }
    at += std::uint64_t{sectors.copies[i]} * kSectorSize;
  }
  for (int r = 1; r <= kSectors; ++r) {
    if ((sectors.seen & (1u << r)) == 0) {
      std::memset(trackBuffer + std::size_t{kSectorSize} * (r - 1), 0, kSectorSize);
    }
  }
  return nullptr;
}

const Text* readNfdTrack(PortFile source, const SourceLayout& layout, int track,
                         unsigned char* trackBuffer) {
  if (layout.track[track] == 0) {
    std::memset(trackBuffer, 0, kTrackSize);
    return nullptr;
  }
  TrackSectors sectors = TrackSectors::ofWord(layout.sectors[track]);
  if (layout.sectors[track] == TrackSectors::kEntriesReread) {
    sectors = {};
    if (const Text* reason = readTrackSectors(source, layout, track, sectors)) return reason;
  }
  return readSectorsInPlace(source, layout, layout.track[track], sectors, trackBuffer);
}

const Text* readNfdTracks(PortFile source, const SourceLayout& layout, int first, int count,
                          unsigned char* tracks, int* read) {
  for (*read = 0; *read < count; ++*read) {
    unsigned char* const at = tracks + std::size_t{kTrackSize} * *read;
    if (const Text* reason = readNfdTrack(source, layout, first + *read, at)) return reason;
  }
  return nullptr;
}

}  // namespace

extern const ImageReader kNfdReader{readNfdHead, readNfdTracks, true};
