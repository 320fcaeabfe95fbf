/*
 * Builds NFD disk images in memory, in revisions r0 and r1, from a list of tracks that can first
 * be cut out of a raw disk. Both writers start from a zeroed header, set the fields that differ
 * from zero, then append sector data behind the header. The tables store no data position for a
 * sector, so data must follow in exactly the order of the entries. The forms that return a value
 * wrap those that fill a caller's buffer.
 */
#include "nfd_image.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t kR0TableAt = 0x120;
constexpr std::size_t kR0Slots = 26;
// The table ends at 0x120 + 163 * 26 * 16 = 0x10A00, and 16 more zero bytes complete the header.
constexpr std::size_t kR0HeaderSize = 0x10A10;
constexpr std::size_t kR1BlocksAt = 0x3C0;
constexpr std::size_t kEntrySize = 16;
constexpr unsigned char k2hdDevice = 0x90;

// Overwrites in place, lowest byte first, so bytes must already reach at + size. 0x10A10 in four
// bytes becomes 10 0A 01 00.
void putLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

void putHead(const char* signature, std::size_t size, Bytes& bytes) {
  // Clears whatever a reused buffer held; fields that are not set later count on being zero.
  bytes.assign(size, 0);
  // 14 characters and their terminating zero.
  std::memcpy(bytes.data(), signature, 15);
  const char comment[] = "TEST DISK";
  std::memcpy(bytes.data() + 0x10, comment, sizeof comment - 1);
  bytes[0x115] = 2;  // heads
}

// The fields of an entry from C to ST2, which both revisions share, as a good read of an
// MFM sector gives them.
void putSectorId(Bytes& bytes, std::size_t at, const NfdSector& sector) {
  const unsigned char id[] = {
      sector.c, sector.h, sector.r, sector.n, 1, 0, 0, static_cast<unsigned char>(sector.h << 2)};
  std::copy(std::begin(id), std::end(id), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// By memcpy: a vector's insert goes through memmove, which the sanitizers' runtime does a
// byte at a time, and the fuzz target makes an image for most of its inputs.
void append(Bytes& bytes, const Bytes& more) {
  const std::size_t at = bytes.size();
  bytes.resize(at + more.size());
  // An empty vector's data() may be null, which memcpy does not accept even for a length of zero.
  if (!more.empty()) std::memcpy(bytes.data() + at, more.data(), more.size());
}

}  // namespace

std::vector<NfdTrack> nfdTracksOf(const Bytes& disk, const std::vector<int>& order) {
  std::vector<NfdTrack> tracks;
  nfdTracksOf(disk, order, tracks);
  return tracks;
}

void nfdTracksOf(const Bytes& disk, const std::vector<int>& order, std::vector<NfdTrack>& into) {
  constexpr std::size_t kTrackSize = 8192;
  // A remainder shorter than a track is dropped. Resizing, here and below, lets a reused list keep
  // the buffers of its sectors.
  into.resize(disk.size() / kTrackSize);
  for (std::size_t t = 0; t < into.size(); ++t) {
    into[t].specials.clear();
    into[t].sectors.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      NfdSector& sector = into[t].sectors[i];
      const int r = order[i];
      // Tracks alternate between the two heads: track 3 is cylinder 1, head 1.
      sector.c = static_cast<unsigned char>(t / 2);
      sector.h = static_cast<unsigned char>(t % 2);
      sector.r = static_cast<unsigned char>(r);
      sector.n = 3;
      sector.copies.resize(1);
      sector.copies[0].resize(1024);
      // R counts from 1, so R = 8 is read from 7168 bytes into the track. The values in order must
      // lie in 1 to 8.
      std::memcpy(sector.copies[0].data(), disk.data() + t * kTrackSize + std::size_t(r - 1) * 1024,
                  1024);
    }
  }
}

Bytes nfdR0Image(const std::vector<NfdTrack>& tracks) {
  Bytes bytes;
  nfdR0Image(tracks, bytes);
  return bytes;
}

void nfdR0Image(const std::vector<NfdTrack>& tracks, Bytes& bytes) {
  putHead("T98FDDIMAGE.R0", kR0HeaderSize, bytes);
  putLittleEndian(bytes, kNfdHeaderSizeAt, kR0HeaderSize, 4);
  for (std::size_t t = 0; t < 163; ++t) {
    for (std::size_t slot = 0; slot < kR0Slots; ++slot) {
      const std::size_t at = kR0TableAt + (t * kR0Slots + slot) * kEntrySize;
      if (t >= tracks.size() || slot >= tracks[t].sectors.size()) {
        // An unused slot is marked by 0xFF in its first 11 bytes, device byte included; the last
        // five stay zero.
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), 11, 0xFF);
        continue;
      }
      const NfdSector& sector = tracks[t].sectors[slot];
      putSectorId(bytes, at, sector);
      bytes[at + 10] = k2hdDevice;
    }
  }
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    for (std::size_t slot = 0; slot < tracks[t].sectors.size() && slot < kR0Slots; ++slot) {
      append(bytes, tracks[t].sectors[slot].copies.front());
    }
  }
}

namespace {

// Appends the track's block to block.
void appendR1Block(const NfdTrack& track, Bytes& block) {
  const std::size_t begin = block.size();
  // One 16-byte block head, then one entry for each sector and special: 144 bytes for eight
  // sectors alone.
  block.resize(begin + kEntrySize * (1 + track.sectors.size() + track.specials.size()), 0);
  putLittleEndian(block, begin, static_cast<std::uint32_t>(track.sectors.size()), 2);
  putLittleEndian(block, begin + 2, static_cast<std::uint32_t>(track.specials.size()), 2);
  std::size_t at = begin + kEntrySize;
  for (const NfdSector& sector : track.sectors) {
    putSectorId(block, at, sector);
    // Counts the copies beyond the first, so copies must not be empty.
    block[at + 10] = static_cast<unsigned char>(sector.copies.size() - 1);
    block[at + 11] = k2hdDevice;
    at += kEntrySize;
  }
  for (const NfdSpecial& special : track.specials) {
    // A special takes the ID of the track's first sector, or C 0, H 0, R 1, N 3 on a track without
    // sectors.
    const NfdSector& first = track.sectors.empty() ? NfdSector{0, 0, 1, 3, {}} : track.sectors[0];
    block[at] = special.command;
    const unsigned char id[] = {first.c, first.h, first.r, first.n};
    std::copy(std::begin(id), std::end(id), block.begin() + static_cast<std::ptrdiff_t>(at + 1));
    block[at + 9] = static_cast<unsigned char>(special.copies.size() - 1);
    putLittleEndian(block, at + 10, static_cast<std::uint32_t>(special.copies.front().size()), 4);
    block[at + 14] = k2hdDevice;
    at += kEntrySize;
  }
}

}  // namespace

Bytes nfdR1Image(const std::vector<NfdTrack>& tracks, const NfdR1Options& options) {
  Bytes bytes;
  nfdR1Image(tracks, options, bytes);
  return bytes;
}

void nfdR1Image(const std::vector<NfdTrack>& tracks, const NfdR1Options& options, Bytes& bytes) {
  putHead("T98FDDIMAGE.R1", kR1BlocksAt, bytes);
  for (std::size_t t = 0; t < tracks.size() && t < 164; ++t) {
    const bool empty = tracks[t].sectors.empty() && tracks[t].specials.empty();
    if (empty && !options.emptyBlocks) continue;
    // Must precede the append, while the size is still the block's start; the first block lands at
    // 0x3C0. A skipped track keeps the zero from putHead.
    putLittleEndian(bytes, nfdR1TrackOffsetAt(static_cast<int>(t)),
                    static_cast<std::uint32_t>(bytes.size()), 4);
    appendR1Block(tracks[t], bytes);
  }
  // Only now are all blocks in place, so the size equals the offset where data starts: 0x3C0 + 154
  // * 144 = 23136 for a plain disk.
  putLittleEndian(bytes, kNfdHeaderSizeAt, static_cast<std::uint32_t>(bytes.size()), 4);
  for (std::size_t t = 0; t < tracks.size() && t < 164; ++t) {
    for (const NfdSector& sector : tracks[t].sectors) {
      for (const Bytes& copy : sector.copies) append(bytes, copy);
    }
    for (const NfdSpecial& special : tracks[t].specials) {
      for (const Bytes& copy : special.copies) append(bytes, copy);
    }
  }
}
