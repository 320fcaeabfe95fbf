/*
 * Builds disk images in memory, and the xdf expected from them, out of one byte pattern made by
 * storedBlock. Because the pattern depends on the block number, a track that a conversion puts in
 * the wrong place shows up in a comparison. DCP and DIM images share one header builder, while FDI
 * and D88 images wrap a disk passed in by the caller. For a D88, d88TracksOf first slices the raw
 * disk into sectors and d88Image then lays them out. The file helpers carry the bytes to and from
 * disk unchanged.
 */
#include "image_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

// Byte 0 holds the media type and byte 1 + track the flag of that track. A negative storedCount
// means one block per flag; a smaller count than that gives an image that ends early.
Bytes image(std::size_t headerSize, unsigned char media, const std::vector<int>& flagged,
            int storedCount) {
  Bytes bytes(headerSize, 0);
  bytes[0] = media;
  for (int track : flagged) bytes[1 + track] = 1;
  if (storedCount < 0) storedCount = static_cast<int>(flagged.size());
  // Blocks are numbered by their place in the file, not by track: with {0, 7} flagged, block 1
  // belongs to track 7.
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
    // The remainder is 0 to 254, so adding 1 keeps zero out. As 31 and 255 share no factor, the
    // first bytes of blocks 0 to 254 all differ: block 0 starts with 1, block 1 with 32.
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
  // Reads exactly four characters, so signature needs at least that many. Bytes 171 to 174 lie
  // past the last track flag, at byte 154.
  for (int i = 0; i < 4; ++i) bytes[171 + i] = static_cast<unsigned char>(signature[i]);
  return bytes;
}

// Needs flagged in rising order and storedCount no larger than its size, since block k goes to
// track flagged[k].
Bytes expectedXdf(const std::vector<int>& flagged, int storedCount) {
  if (storedCount < 0) storedCount = static_cast<int>(flagged.size());
  int end = kTracks;
  // The output stops at the first flagged track whose block is missing. With {3, 7} and one block
  // stored, end is 7: the result has 57344 bytes, with block 0 at track 3 and zeros elsewhere.
  if (storedCount < static_cast<int>(flagged.size())) end = flagged[storedCount];
  Bytes xdf(kTrackBytes * end, 0);
  for (int k = 0; k < storedCount; ++k) {
    const Bytes block = storedBlock(k);
    std::copy(block.begin(), block.end(),
              xdf.begin() + static_cast<std::ptrdiff_t>(kTrackBytes) * flagged[k]);
  }
  return xdf;
}

Bytes rawDisk() {
  Bytes disk;
  for (int t = 0; t < kTracks; ++t) {
    const Bytes block = storedBlock(t);
    disk.insert(disk.end(), block.begin(), block.end());
  }
  return disk;
}

namespace {

// Writes the lowest byte first into bytes that must already exist; 1024 in four bytes becomes 00
// 04 00 00.
void putLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

Bytes fdiImage(const Bytes& disk, FdiGeometry geometry, std::uint32_t headerSize) {
  // At least 32 bytes, so that the eight fields fit even when a shorter header is wanted; the
  // resize below then cuts it to headerSize.
  Bytes bytes(std::max<std::uint32_t>(headerSize, 32), 0);
  const std::uint32_t fields[] = {0,
                                  0x90,
                                  headerSize,
                                  static_cast<std::uint32_t>(disk.size()),
                                  geometry.sectorSize,
                                  geometry.sectors,
                                  geometry.heads,
                                  geometry.cylinders};
  for (std::size_t i = 0; i < 8; ++i) putLittleEndian(bytes, 4 * i, fields[i], 4);
  bytes.resize(headerSize);
  bytes.insert(bytes.end(), disk.begin(), disk.end());
  return bytes;
}

Bytes d88Image(const std::vector<D88Track>& tracks, const D88Options& options) {
  // With 164 table entries the header takes 32 + 656 = 688 bytes, which is also the offset of the
  // first track stored. There must be no more tracks than table entries.
  const std::size_t headerSize = 0x20 + 4 * static_cast<std::size_t>(options.tableTracks);
  Bytes bytes(headerSize, 0);
  const char name[] = "TEST DISK";
  std::copy(name, name + sizeof name - 1, bytes.begin());
  bytes[0x1B] = options.media;
  std::vector<std::size_t> storeOrder(tracks.size());
  for (std::size_t t = 0; t < tracks.size(); ++t) storeOrder[t] = t;
  // Reverses where the data goes, while each track keeps its own slot in the offset table.
  if (options.lastTrackFirst) std::reverse(storeOrder.begin(), storeOrder.end());
  for (const std::size_t t : storeOrder) {
    if (tracks[t].empty()) continue;
    // Must come before the sectors are added, while the size of bytes is still the offset at which
    // this track starts.
    putLittleEndian(bytes, 0x20 + 4 * t, static_cast<std::uint32_t>(bytes.size()), 4);
    for (const D88Sector& sector : tracks[t]) {
      Bytes head(16, 0);
      // Even and odd tracks are the two sides of a cylinder: track 5 gives cylinder 2, side 1.
      head[0] = static_cast<unsigned char>(t / 2);
      head[1] = static_cast<unsigned char>(t % 2);
      head[2] = sector.r;
      head[3] = sector.n;
      putLittleEndian(head, 4, static_cast<std::uint32_t>(tracks[t].size()), 2);
      putLittleEndian(head, 14, static_cast<std::uint32_t>(sector.data.size()), 2);
      bytes.insert(bytes.end(), head.begin(), head.end());
      bytes.insert(bytes.end(), sector.data.begin(), sector.data.end());
    }
  }
  // The total size is known only once the last sector is in place.
  putLittleEndian(bytes, 0x1C, static_cast<std::uint32_t>(bytes.size()), 4);
  return bytes;
}

std::vector<D88Track> d88TracksOf(const Bytes& disk, const std::vector<int>& order) {
  std::vector<D88Track> tracks(kTracks);
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    for (const int r : order) {
      // The data follows from r, not from the place in order, so another order changes the storage
      // but not the content. Sector 3 starts 2048 bytes into its track. Each r must be 1 to 8.
      const auto begin = disk.begin() + static_cast<std::ptrdiff_t>(t * kTrackBytes) +
                         std::ptrdiff_t{r - 1} * 1024;
      tracks[t].push_back({static_cast<unsigned char>(r), 3, Bytes(begin, begin + 1024)});
    }
  }
  return tracks;
}

void writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives the same empty result as an empty file.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
