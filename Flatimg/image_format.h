// What every source kind provides: one reader, in a file of its own that opens with a note
// on its format, and one row in the table of kinds. A reader reads the head of its source
// before anything is written, so that a refused source leaves no output. Then either the
// writer copies the stored tracks straight from the source, where they follow the head
// back to back, or the reader delivers each track, 0 to 153 in order, into the caller's
// track buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flatimg.h"

// What a reader learnt from the head of its source, kept for its tracks.
struct SourceLayout {
  std::uint64_t sourceSize = 0;
  // One word for each track, as the reader needs it: nonzero for a stored track, or where
  // the track lies.
  std::uint32_t track[kTrackCount] = {};
  // A second word for each track, for a reader that delivers its tracks: what it learnt of
  // the track's sectors from the head, so that it need not read them again.
  std::uint32_t sectors[kTrackCount] = {};
  // The whole source where its reader read it into memory at its head (holdSource), so
  // that its entries and tracks need no further reads; nullptr else.
  const unsigned char* held = nullptr;
  std::uint64_t heldSize = 0;
};

struct ImageReader {
  // Reads the head of the source and decides whether it is a 2HD image: nullptr when it is
  // taken, else the reason to log. layout.sourceSize is set on entry.
  const Text* (*readHead)(PortFile source, SourceLayout& layout);
  // Reads tracks first to first + count - 1 into tracks (count x kTrackSize bytes), a track
  // that the source does not hold as zeros: nullptr, or the reason, with *read telling how
  // many tracks before the failure are whole. nullptr for the kinds whose stored tracks
  // follow the head back to back in track order, with a nonzero layout word for each: the
  // writer copies those itself.
  const Text* (*readTracks)(PortFile source, const SourceLayout& layout, int first, int count,
                            unsigned char* tracks, int* read);
  // False for a kind that is recognised but never converted: its head is always refused.
  bool converts;
};

// A row of the table of kinds.
struct ImageKind {
  const char* extension;  // with its '.', in lower case
  const ImageReader* reader;
  bool dialogTakes;  // the command line takes every kind
};

// Reads exactly size bytes; false when the read fails or delivers fewer.
bool readExactly(PortFile source, void* buffer, std::uint32_t size);

// Reads a source of at most kHeldLimit bytes whole, in one read, into a store of the
// process's and sets layout.held; a larger one is left to be read piece by piece. False
// when the read fails.
inline constexpr std::uint64_t kHeldLimit = std::uint64_t{2} << 20;
bool holdSource(PortFile source, SourceLayout& layout);
// Reads up to size bytes at offset, from the held source or else from the file; false on a
// failure. delivered tells how many arrived: fewer at the source's end.
bool readFrom(PortFile source, const SourceLayout& layout, std::uint64_t offset, void* buffer,
              std::uint32_t size, std::uint32_t* delivered);
// Reads exactly size bytes at offset; false when the read fails or delivers fewer.
bool readAt(PortFile source, const SourceLayout& layout, std::uint64_t offset, void* buffer,
            std::uint32_t size);

// Header fields wider than a byte, stored low byte first.
inline std::uint16_t littleEndian16(const std::uint8_t (&bytes)[2]) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}
inline std::uint32_t littleEndian32(const std::uint8_t (&bytes)[4]) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}
