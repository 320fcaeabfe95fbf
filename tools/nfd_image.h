// NFD files (revisions r0 and r1) of a raw 2HD disk, as a plain writer lays them out, and
// with the departures that real files and flawed ones show: sectors in another order,
// tracks and sectors left out, retry copies and special-read entries. For the tests, the
// fuzz target and the bench; every field not named here is what a plain writer puts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

// One sector entry: its ID and its stored copies, the first being its data. r0 keeps only
// the first copy.
struct NfdSector {
  unsigned char c, h, r, n;
  std::vector<Bytes> copies;
};

// A special-read entry of r1 (r0 has none): its copies, each of the entry's data length.
struct NfdSpecial {
  unsigned char command;  // 0x06 READ DATA, 0x02 READ DIAGNOSTIC
  std::vector<Bytes> copies;
};

struct NfdTrack {
  std::vector<NfdSector> sectors;
  std::vector<NfdSpecial> specials;
};

// The 154 tracks of a raw 2HD disk (1,261,568 bytes), each one's sectors listed in the
// order of R given.
std::vector<NfdTrack> nfdTracksOf(const Bytes& disk,
                                  const std::vector<int>& order = {1, 2, 3, 4, 5, 6, 7, 8});

// An r0 file of up to 163 tracks of up to 26 sectors.
Bytes nfdR0Image(const std::vector<NfdTrack>& tracks);

// An r1 file of up to 164 tracks, their blocks packed in track order behind the track
// offsets. A track without entries gets offset 0, or with emptyBlocks an empty block.
struct NfdR1Options {
  bool emptyBlocks = false;
};
Bytes nfdR1Image(const std::vector<NfdTrack>& tracks, const NfdR1Options& options = {});

// The same into a caller's tracks or bytes, whose memory is kept where it can be: for the
// fuzz target, which makes one for most inputs, fresh pages would cost more than the rest.
void nfdTracksOf(const Bytes& disk, const std::vector<int>& order, std::vector<NfdTrack>& into);
void nfdR0Image(const std::vector<NfdTrack>& tracks, Bytes& into);
void nfdR1Image(const std::vector<NfdTrack>& tracks, const NfdR1Options& options, Bytes& into);

// Where track t's offset stands in an r1 file, and the header size in both.
inline constexpr std::size_t kNfdHeaderSizeAt = 0x110;
inline constexpr std::size_t nfdR1TrackOffsetAt(int t) {
  return 0x120 + 4 * static_cast<std::size_t>(t);
}
