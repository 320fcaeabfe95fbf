// Images made by the tests themselves: headers with chosen fields and tracks whose bytes
// tell which stored block they came from. Built for Windows too, for the dialog's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline constexpr std::size_t kDcpHeaderSize = 162;
inline constexpr std::size_t kDimHeaderSize = 256;
inline constexpr std::size_t kTrackBytes = 8192;
inline constexpr int kTracks = 154;
inline constexpr std::size_t kXdfSize = kTrackBytes * kTracks;

// The content of the k-th stored block of a test image: no two blocks are alike and
// none is all zeros.
Bytes storedBlock(int k);

// A DCP/DCU image: media type, the flags of the listed tracks set, then storedCount
// blocks of data (by default one for each set flag).
Bytes dcpImage(unsigned char media, const std::vector<int>& flagged, int storedCount = -1);
// A DIM image with the given signature at byte 171.
Bytes dimImage(unsigned char media, const std::vector<int>& flagged, int storedCount = -1,
               const char* signature = "DIFC");

// A raw 2HD disk in which no two sectors are alike and none is all zeros: what an HDM
// holds, and the xdf of every container of it.
Bytes rawDisk();

// An FDI of a disk with the given geometry fields and header size (the disk follows it).
struct FdiGeometry {
  std::uint32_t sectorSize = 1024;
  std::uint32_t sectors = 8;
  std::uint32_t heads = 2;
  std::uint32_t cylinders = 77;
};
Bytes fdiImage(const Bytes& disk, FdiGeometry geometry = {}, std::uint32_t headerSize = 4096);

// A D88 built sector by sector: each track's sectors are stored in the order given, each
// header naming its track's sector count and its data size; a track without sectors is
// unformatted (offset 0). With lastTrackFirst the tracks are stored in reverse, so that
// their offsets fall.
struct D88Sector {
  unsigned char r;
  unsigned char n;
  Bytes data;
};
using D88Track = std::vector<D88Sector>;
struct D88Options {
  unsigned char media = 0x20;
  bool lastTrackFirst = false;
  int tableTracks = 164;  // the track offsets of the header, up to 164
};
Bytes d88Image(const std::vector<D88Track>& tracks, const D88Options& options = {});
// The 154 tracks of a raw 2HD disk, each one's sectors stored in the order of R given.
std::vector<D88Track> d88TracksOf(const Bytes& disk,
                                  const std::vector<int>& order = {1, 2, 3, 4, 5, 6, 7, 8});

// The xdf image expected from the flagged tracks, when the first storedCount of them are
// stored: every track before the first missing one.
Bytes expectedXdf(const std::vector<int>& flagged, int storedCount = -1);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
