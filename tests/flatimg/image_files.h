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

// The xdf image expected from the flagged tracks, when the first storedCount of them are
// stored: every track before the first missing one.
Bytes expectedXdf(const std::vector<int>& flagged, int storedCount = -1);

void writeFile(const std::string& path, const Bytes& bytes);
Bytes readFile(const std::string& path);
