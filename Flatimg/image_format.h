// The header rules of the image formats, one file for each format. Every converted format
// keeps its media type in byte 0 and one stored-or-not flag for each track in the bytes
// after it; the stored tracks follow the header back to back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "flatimg.h"

inline constexpr std::size_t kMediaTypeOffset = 0;
inline constexpr std::size_t kTrackFlagsOffset = 1;
inline constexpr std::size_t kLargestHeader = 256;

struct ImageFormat {
  std::uint32_t headerSize;
  // nullptr when the header is accepted, else the reason to log. May set track flags.
  const Text* (*checkHeader)(unsigned char* header, std::uint64_t sourceSize);
};

extern const ImageFormat kDcpFormat;
extern const ImageFormat kDimFormat;
extern const ImageFormat kD2fFormat;
