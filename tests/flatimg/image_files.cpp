#include "image_files.h"

#include <fstream>
#include <iterator>

namespace {

Bytes image(std::size_t headerSize, unsigned char media, const std::vector<int>& flagged,
            int storedCount) {
  Bytes bytes(headerSize, 0);
  bytes[0] = media;
  for (int track : flagged) bytes[1 + track] = 1;
  if (storedCount < 0) storedCount = static_cast<int>(flagged.size());
  for (int k = 0; k < storedCount; ++k) {
    const Bytes block = storedBlock(k);
    bytes.insert(bytes.end(), block.begin(), block.end());
  }
  return bytes;
}

}  // namespace

Bytes storedBlock(int k) {
  Bytes block(kTrackBytes);
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] =
        static_cast<unsigned char>(1 + (static_cast<std::size_t>(k) * 31 + i * 7 + i / 251) % 255);
  }
  return block;
}

Bytes dcpImage(unsigned char media, const std::vector<int>& flagged, int storedCount) {
  return image(kDcpHeaderSize, media, flagged, storedCount);
}

Bytes dimImage(unsigned char media, const std::vector<int>& flagged, int storedCount,
               const char* signature) {
  Bytes bytes = image(kDimHeaderSize, media, flagged, storedCount);
  for (int i = 0; i < 4; ++i) bytes[171 + i] = static_cast<unsigned char>(signature[i]);
  return bytes;
}

Bytes expectedXdf(const std::vector<int>& flagged, int storedCount) {
  if (storedCount < 0) storedCount = static_cast<int>(flagged.size());
  int end = kTracks;
  if (storedCount < static_cast<int>(flagged.size())) end = flagged[storedCount];
  Bytes xdf(kTrackBytes * end, 0);
  for (int k = 0; k < storedCount; ++k) {
    const Bytes block = storedBlock(k);
    std::copy(block.begin(), block.end(),
              xdf.begin() + static_cast<std::ptrdiff_t>(kTrackBytes) * flagged[k]);
  }
  return xdf;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
