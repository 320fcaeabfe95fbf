// Fuzzes the image conversion: the first byte picks the extension, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "flatimg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"image.dcp", "image.dcu", "image.dim", "image.d2f"};
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "flatimg_fuzz";
    std::filesystem::create_directories(d);
    return d;
  }();
  std::string path = (dir / kNames[data[0] % 4]).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  static unsigned char trackBuffer[kTrackSize];
  ImageType type = ImageTypeOf(path.c_str());
  if (type != kNotImage) ConvertImage(path.c_str(), type, trackBuffer);
  return 0;
}
