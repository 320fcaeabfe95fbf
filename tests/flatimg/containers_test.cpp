// The containers that only the command line reads (HDM, FDI, D88, NFD): each form of one
// raw disk converts to exactly that disk, other layouts are refused before anything is
// written (headers that cannot be read among them), and data that end early stop the copy
// with the tracks before them written (NFD, whose header tells where its data end, refuses
// them before anything is written).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flatimg.h"
#include "image_files.h"
#include "image_format.h"
#include "nfd_image.h"
#include "temp_folder.h"

namespace {

// What a conversion gave back: 0 or 1, and the CP932 text of its reason, empty if there was none.
struct Conversion {
  int result;
  std::string failure;
};

// Runs the type lookup and the conversion as the command line does. Anything on standard error
// fails the calling test, since no case in these tests should show a message. failureReason is a
// global that each conversion sets anew, so it is read before the next call.
Conversion convert(const std::string& path) {
  static unsigned char trackBuffer[kTrackSize];
  testing::internal::CaptureStderr();
  const int result =
      ConvertImage(path.c_str(), ImageTypeOf(path.c_str(), FrontEnd::kCommandLine), trackBuffer);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
  return {result, failureReason != nullptr ? failureReason->cp932 : ""};
}

std::string xdfPathOf(std::string path) {
  return path.replace(path.size() - 3, 3, "xdf");
}

// The tracks come by value, so the caller's disk stays whole for the next case. t must be an
// existing track.
Bytes withTracks(std::vector<D88Track> tracks, int t, D88Track track) {
  tracks[t] = std::move(track);
  return d88Image(tracks);
}

Bytes withWord(Bytes bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
  return bytes;
}

std::uint32_t wordAt(const Bytes& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

Bytes cut(const Bytes& bytes, std::size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

Bytes zeroed(Bytes disk, std::size_t at, std::size_t size) {
  std::fill_n(disk.begin() + static_cast<std::ptrdiff_t>(at), size, 0);
  return disk;
}

// The raw disk's NFD tracks with tracks 0, 77 and 153 unformatted, sector 3 of track 10
// missing and the rest listed in falling order of R; with extras, retry copies and
// special-read entries too, whose bytes differ from every sector's so that one taken for
// a sector shows.
std::vector<NfdTrack> nfdWithGaps(const Bytes& disk, bool extras) {
  std::vector<NfdTrack> tracks = nfdTracksOf(disk, {8, 7, 6, 5, 4, 3, 2, 1});
  for (const int t : {0, 77, 153}) tracks[t].sectors.clear();
  tracks[10].sectors.erase(tracks[10].sectors.begin() + 5);
  if (!extras) return tracks;
  for (int k = 0; k < 3; ++k) tracks[7].sectors[6].copies.emplace_back(1024, 0xE0 + k);
  for (NfdSector& sector : tracks[100].sectors) sector.copies.emplace_back(1024, 0xEE);
  tracks[3].specials = {{0x06, {Bytes(1000, 0xD0)}}, {0x02, {Bytes(24, 0xD1)}}};
  tracks[150].specials = {{0x02, {Bytes(4096, 0xD2), Bytes(4096, 0xD3)}}};
  tracks.resize(161);
  tracks[160].specials = {{0x02, {Bytes(300, 0xD4)}}};
  return tracks;
}

// The disk that nfdWithGaps's tracks hold.
Bytes withNfdGaps(const Bytes& disk) {
  Bytes xdf = zeroed(disk, 10 * kTrackBytes + std::size_t{2} * 1024, 1024);
  for (const int t : {0, 77, 153}) xdf = zeroed(xdf, t * kTrackBytes, kTrackBytes);
  return xdf;
}

// An r0 file of the raw disk with room to spare between its table and its data.
Bytes nfdR0WithLongHeader(const Bytes& disk) {
  Bytes bytes = nfdR0Image(nfdTracksOf(disk));
  const std::uint32_t headerSize = wordAt(bytes, kNfdHeaderSizeAt);
  bytes.insert(bytes.begin() + headerSize, 512, 0xCC);
  return withWord(bytes, kNfdHeaderSizeAt, headerSize + 512);
}

// A D88 whose track table says that track lies at offset.
Bytes withOffset(const Bytes& d88, int track, std::uint32_t offset) {
  return withWord(d88, 0x20 + 4 * static_cast<std::size_t>(track), offset);
}

std::uint32_t offsetOf(const Bytes& d88, int track) {
  return wordAt(d88, 0x20 + 4 * static_cast<std::size_t>(track));
}

TEST(Containers, EveryFormOfARawDiskConvertsToExactlyThatDisk) {
  const Bytes disk = rawDisk();
  const Bytes gaps = withNfdGaps(disk);
  std::vector<D88Track> unformatted = d88TracksOf(disk);
  Bytes withZeros = disk;
  for (int t : {0, 77, 153}) {
    unformatted[t].clear();
    std::fill_n(withZeros.begin() + static_cast<std::ptrdiff_t>(t * kTrackBytes), kTrackBytes, 0);
  }
  const struct {
    const char* name;
    Bytes source;
    const Bytes& xdf;
  } cases[] = {
      {"disk.hdm", disk, disk},
      {"DISK.HDM", disk, disk},
      {"disk.fdi", fdiImage(disk), disk},
      {"short-header.FDI", fdiImage(disk, {}, 32), disk},
      {"in-order.d88", d88Image(d88TracksOf(disk)), disk},
      {"interleaved.D88", d88Image(d88TracksOf(disk, {1, 4, 7, 2, 5, 8, 3, 6})), disk},
      {"reversed.d88",
       d88Image(d88TracksOf(disk, {8, 7, 6, 5, 4, 3, 2, 1}), {.lastTrackFirst = true}), disk},
      {"unformatted.d88", d88Image(unformatted), withZeros},
      {"short-table.d88", d88Image(d88TracksOf(disk), {.tableTracks = 160}), disk},
      {"large.d88",  // too large to be held in memory, so read piece by piece
       [&] {
         Bytes b = d88Image(d88TracksOf(disk, {1, 4, 7, 2, 5, 8, 3, 6}));
         b.insert(b.end(), kHeldLimit, 0xAB);
         return b;
       }(),
       disk},
      {"nfd-plain.nfd", nfdR0Image(nfdTracksOf(disk)), disk},
      {"nfd-PLAIN-R1.NFD", nfdR1Image(nfdTracksOf(disk)), disk},
      {"nfd-interleaved.nfd", nfdR0Image(nfdTracksOf(disk, {1, 5, 2, 6, 3, 7, 4, 8})), disk},
      {"nfd-long-header.nfd", nfdR0WithLongHeader(disk), disk},
      {"nfd-gaps.nfd", nfdR0Image(nfdWithGaps(disk, false)), gaps},
      {"nfd-gaps-r1.nfd", nfdR1Image(nfdWithGaps(disk, false)), gaps},
      {"nfd-empty-blocks-r1.nfd", nfdR1Image(nfdWithGaps(disk, false), {.emptyBlocks = true}),
       gaps},
      {"nfd-extras-r1.nfd", nfdR1Image(nfdWithGaps(disk, true)), gaps},
      {"nfd-spare-r1.nfd",
       [&] {
         Bytes b = nfdR1Image(nfdWithGaps(disk, true));
         b.insert(b.end(), 5000, 0xAB);
         return b;
       }(),
       gaps},
      // Too large to be held in memory, so read piece by piece from the file.
      {"nfd-large-r1.nfd",
       [&] {
         std::vector<NfdTrack> tracks = nfdWithGaps(disk, true);
         tracks[3].specials.push_back({0x06, {Bytes(kHeldLimit, 0xD5)}});
         return nfdR1Image(tracks);
       }(),
       gaps},
      {"nfd-large-spare.nfd",
       [&] {
         Bytes b = nfdR0Image(nfdTracksOf(disk, {1, 5, 2, 6, 3, 7, 4, 8}));
         b.insert(b.end(), kHeldLimit, 0xAB);
         return b;
       }(),
       disk},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string source = folder.path(c.name);
    writeFile(source, c.source);
    writeFile(xdfPathOf(source), Bytes(3 * kXdfSize, 0x55));  // replaced on success
    const Conversion got = convert(source);
    EXPECT_EQ(got.result, 0) << c.name;
    EXPECT_EQ(got.failure, "") << c.name;
    EXPECT_TRUE(readFile(xdfPathOf(source)) == c.xdf) << c.name;
  }
}

// Each refusal leaves an earlier xdf of that name as it was.
// The raw disk's NFD tracks with one sector of track 5 changed.
std::vector<NfdTrack> nfdWithSector(const Bytes& disk, int index, void (*change)(NfdSector&)) {
  std::vector<NfdTrack> tracks = nfdTracksOf(disk);
  if (index == 8) tracks[5].sectors.push_back(tracks[5].sectors[0]);
  change(tracks[5].sectors[index]);
  return tracks;
}

// BASIC-2HD: track 0 26 FM sectors of 128 bytes, the others 26 of 256.
std::vector<NfdTrack> nfdBasic2hd() {
  std::vector<NfdTrack> tracks(kTracks);
  for (int t = 0; t < kTracks; ++t) {
    for (int r = 1; r <= 26; ++r) {
      const auto n = static_cast<unsigned char>(t == 0 ? 0 : 1);
      tracks[t].sectors.push_back({static_cast<unsigned char>(t / 2),
                                   static_cast<unsigned char>(t % 2),
                                   static_cast<unsigned char>(r),
                                   n,
                                   {Bytes(std::size_t{128} << n, 0xE5)}});
    }
  }
  return tracks;
}

TEST(Containers, LayoutsOtherThan2hdAreRefusedBeforeAnythingIsWritten) {
  const Bytes disk = rawDisk();
  const std::vector<D88Track> tracks = d88TracksOf(disk);
  D88Track basic2hd;  // 26 sectors of 256 bytes, which have no xdf form
  for (int r = 1; r <= 26; ++r)
    basic2hd.push_back({static_cast<unsigned char>(r), 1, Bytes(256, 7)});
  D88Track missing = tracks[5];
  missing.pop_back();
  D88Track doubled = tracks[5];
  doubled[7].r = 1;
  D88Track sector9 = tracks[5];
  sector9[7].r = 9;
  D88Track sector0 = tracks[5];
  sector0[0].r = 0;
  D88Track nine = tracks[5];
  nine.push_back({9, 3, Bytes(1024, 1)});
  D88Track halfSize = tracks[5];
  halfSize[3].data.resize(512);
  D88Track wrongN = tracks[5];
  wrongN[2].n = 2;
  std::vector<D88Track> cylinder78 = tracks;
  cylinder78.push_back(tracks[0]);
  Bytes truncatedFdi = fdiImage(disk);
  truncatedFdi.resize(31);
  const Bytes r0 = nfdR0Image(nfdTracksOf(disk));
  const Bytes r1 = nfdR1Image(nfdTracksOf(disk));
  const Bytes extras = nfdR1Image(nfdWithGaps(disk, true));
  std::vector<NfdTrack> blockTracks = nfdTracksOf(disk);
  blockTracks.resize(164);
  const Bytes blocks = nfdR1Image(blockTracks, {.emptyBlocks = true});
  const Bytes d88 = d88Image(tracks);
  const auto d88Size = static_cast<std::uint32_t>(d88.size());
  const std::size_t d88Track = std::size_t{8} * (16 + 1024);
  const Bytes fdi = fdiImage(disk);
  const struct {
    const char* name;
    Bytes source;
    const Text& reason;
  } cases[] = {
      {"basic2hd.d88", withTracks(std::vector<D88Track>(kTracks, basic2hd), 0, basic2hd),
       texts::kUnsupported},
      {"missing.d88", withTracks(tracks, 5, missing), texts::kUnsupported},
      {"doubled.d88", withTracks(tracks, 5, doubled), texts::kUnsupported},
      {"sector9.d88", withTracks(tracks, 5, sector9), texts::kUnsupported},
      {"sector0.d88", withTracks(tracks, 5, sector0), texts::kUnsupported},
      {"ninesectors.d88", withTracks(tracks, 5, nine), texts::kUnsupported},
      {"halfsize.d88", withTracks(tracks, 5, halfSize), texts::kUnsupported},
      {"wrongn.d88", withTracks(tracks, 5, wrongN), texts::kUnsupported},
      {"lasttrack.d88", withTracks(tracks, 153, basic2hd), texts::kUnsupported},
      {"cylinder78.d88", d88Image(cylinder78), texts::kUnsupported},
      {"media2d.d88", d88Image(tracks, {.media = 0x00}), texts::kUnsupported},
      {"media2dd.d88", d88Image(tracks, {.media = 0x10}), texts::kUnsupported},
      {"d88header.d88", Bytes(0x2AF, 0), texts::kReadError},
      {"othertrack.d88", withOffset(d88, 5, offsetOf(d88, 4)), texts::kUnsupported},
      {"intosectors.d88", withOffset(d88, 5, offsetOf(d88, 5) + 2 * 1040), texts::kUnsupported},
      {"headeronly.d88", Bytes(d88.begin(), d88.begin() + 0x2B0), texts::kReadError},
      {"pastend.d88", withOffset(d88, 10, d88Size + 5000), texts::kReadError},
      {"atend.d88", withOffset(d88, 153, d88Size), texts::kReadError},
      {"middata.d88", Bytes(d88.begin(), d88.begin() + 0x2B0 + 10 * d88Track + 500),
       texts::kReadError},
      {"midheader.d88", Bytes(d88.begin(), d88.begin() + 0x2B0 + 10 * d88Track + 1040 + 8),
       texts::kReadError},
      {"fdi2dd.fdi", fdiImage(Bytes(std::size_t{640} * 1024, 1), {512, 8, 2, 80}),
       texts::kUnsupported},
      {"144.fdi", fdiImage(disk, {512, 18, 2, 80}), texts::kUnsupported},
      {"onehead.fdi", fdiImage(disk, {1024, 8, 1, 154}), texts::kUnsupported},
      {"sectors9.fdi", fdiImage(disk, {1024, 9, 2, 77}), texts::kUnsupported},
      {"cylinders80.fdi", fdiImage(disk, {1024, 8, 2, 80}), texts::kUnsupported},
      {"tinyheader.fdi", fdiImage(disk, {}, 16), texts::kUnsupported},
      {"fdiheader.fdi", truncatedFdi, texts::kReadError},
      {"nodata.fdi", Bytes(fdi.begin(), fdi.begin() + 4096), texts::kReadError},
      {"beyond.fdi", fdiImage(Bytes(), {}, 1 << 20), texts::kReadError},
      {"empty.hdm", Bytes(), texts::kUnsupported},
      {"short.hdm", Bytes(disk.begin(), disk.end() - 1), texts::kUnsupported},
      {"long.hdm",
       [&] {
         Bytes b = disk;
         b.push_back(0);
         return b;
       }(),
       texts::kUnsupported},
      {"hdm2dd.hdm", Bytes(std::size_t{640} * 1024, 1), texts::kUnsupported},
      {"nfd-basic2hd.nfd", nfdR0Image(nfdBasic2hd()), texts::kUnsupported},
      {"nfd-basic2hd-r1.nfd", nfdR1Image(nfdBasic2hd()), texts::kUnsupported},
      {"nfd-size512.nfd",
       nfdR0Image(nfdWithSector(disk, 2,
                                [](NfdSector& s) {
                                  s.n = 2;
                                  s.copies[0].resize(512);
                                })),
       texts::kUnsupported},
      {"nfd-size2048-r1.nfd",
       nfdR1Image(nfdWithSector(disk, 2,
                                [](NfdSector& s) {
                                  s.n = 4;
                                  s.copies[0].resize(2048);
                                })),
       texts::kUnsupported},
      {"nfd-sector9.nfd", nfdR0Image(nfdWithSector(disk, 7, [](NfdSector& s) { s.r = 9; })),
       texts::kUnsupported},
      {"nfd-sector0-r1.nfd", nfdR1Image(nfdWithSector(disk, 0, [](NfdSector& s) { s.r = 0; })),
       texts::kUnsupported},
      {"nfd-doubled.nfd", nfdR0Image(nfdWithSector(disk, 7, [](NfdSector& s) { s.r = 1; })),
       texts::kUnsupported},
      {"nfd-doubled-r1.nfd", nfdR1Image(nfdWithSector(disk, 7, [](NfdSector& s) { s.r = 1; })),
       texts::kUnsupported},
      {"nfd-ninesectors-r1.nfd", nfdR1Image(nfdWithSector(disk, 8, [](NfdSector& s) { s.r = 9; })),
       texts::kUnsupported},
      {"nfd-cylinder.nfd", nfdR0Image(nfdWithSector(disk, 3, [](NfdSector& s) { s.c = 3; })),
       texts::kUnsupported},
      {"nfd-head-r1.nfd", nfdR1Image(nfdWithSector(disk, 3, [](NfdSector& s) { s.h = 0; })),
       texts::kUnsupported},
      {"nfd-track154.nfd",
       [&] {
         std::vector<NfdTrack> tracks = nfdTracksOf(disk);
         tracks.push_back(tracks[0]);
         for (NfdSector& sector : tracks.back().sectors) sector.c = 77;
         return nfdR0Image(tracks);
       }(),
       texts::kUnsupported},
      {"nfd-track163-r1.nfd",
       [&] {
         std::vector<NfdTrack> tracks = nfdTracksOf(disk);
         tracks.resize(164);
         tracks[163] = tracks[1];
         for (NfdSector& sector : tracks.back().sectors) sector.c = 81;
         return nfdR1Image(tracks);
       }(),
       texts::kUnsupported},
      {"nfd-signature.nfd", withWord(r0, 11, 0x0032522E), texts::kUnsupported},  // ".R2"
      {"nfd-no-nul.nfd", withWord(r0, 11, 0x2030522E), texts::kUnsupported},
      {"nfd-tiny.nfd", cut(r0, 14), texts::kUnsupported},
      {"nfd-empty.nfd", Bytes(), texts::kUnsupported},
      {"nfd-small-header.nfd", withWord(r0, kNfdHeaderSizeAt, 0x10A0F), texts::kUnsupported},
      {"nfd-small-header-r1.nfd", withWord(r1, kNfdHeaderSizeAt, 0x3BF), texts::kUnsupported},
      // Empty blocks for tracks 154 to 163, which only the checks of the offsets refuse.
      {"nfd-offset-repeated-r1.nfd",
       withWord(blocks, nfdR1TrackOffsetAt(160), wordAt(blocks, nfdR1TrackOffsetAt(155))),
       texts::kUnsupported},
      {"nfd-offset-in-table-r1.nfd", withWord(blocks, nfdR1TrackOffsetAt(0), 0x3B0),
       texts::kUnsupported},
      {"nfd-past-header-r1.nfd",  // track 163's block given a special entry
       withWord(blocks, wordAt(blocks, nfdR1TrackOffsetAt(163)), 0x00010000), texts::kUnsupported},
      {"nfd-flawed-and-cut.nfd",
       cut(nfdR0Image(nfdWithSector(disk, 7, [](NfdSector& s) { s.r = 9; })), 0x20000),
       texts::kUnsupported},
      {"nfd-cut-head.nfd", cut(r0, 0x100), texts::kReadError},
      {"nfd-cut-table.nfd", cut(r0, 0x10A0F), texts::kReadError},
      {"nfd-cut-blocks-r1.nfd", cut(r1, 0x1000), texts::kReadError},
      {"nfd-cut-data.nfd", cut(r0, r0.size() - 1), texts::kReadError},
      {"nfd-cut-data-r1.nfd", cut(r1, 0x5A60 + 40 * kTrackBytes), texts::kReadError},
      {"nfd-cut-specials-r1.nfd", cut(extras, extras.size() - 1), texts::kReadError},
      {"nfd-cut-retries-r1.nfd",
       [&] {
         std::vector<NfdTrack> tracks = nfdTracksOf(disk);
         tracks[152].sectors[7].copies.emplace_back(1024, 0xEE);
         const Bytes bytes = nfdR1Image(tracks);
         return cut(bytes, bytes.size() - kTrackBytes - 1);
       }(),
       texts::kReadError},
  };
  TempFolder folder;
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  for (const auto& c : cases) {
    const std::string source = folder.path(c.name);
    writeFile(source, c.source);
    const Conversion fresh = convert(source);
    EXPECT_EQ(fresh.result, 1) << c.name;
    EXPECT_EQ(fresh.failure, c.reason.cp932) << c.name;
    EXPECT_FALSE(std::filesystem::exists(xdfPathOf(source))) << c.name;
    writeFile(xdfPathOf(source), earlier);
    EXPECT_EQ(convert(source).failure, c.reason.cp932) << c.name;
    EXPECT_EQ(readFile(xdfPathOf(source)), earlier) << c.name;
  }
}

TEST(Containers, DataThatEndEarlyAreAReadErrorWithTheTracksBeforeWritten) {
  const Bytes disk = rawDisk();
  const Bytes d88 = d88Image(d88TracksOf(disk));
  const Bytes fdi = fdiImage(disk);
  const struct {
    const char* name;
    Bytes source;
    int tracksWritten;
  } cases[] = {
      {"mid-track.fdi", Bytes(fdi.begin(), fdi.end() - 40 * kTrackBytes - 100), 113},
      {"first-track.fdi", Bytes(fdi.begin(), fdi.begin() + 4096 + 100), 0},
      {"last-byte.d88", Bytes(d88.begin(), d88.end() - 1), 153},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string source = folder.path(c.name);
    writeFile(source, c.source);
    const Conversion got = convert(source);
    EXPECT_EQ(got.result, 1) << c.name;
    EXPECT_EQ(got.failure, texts::kReadError.cp932) << c.name;
    const Bytes written = readFile(xdfPathOf(source));
    EXPECT_TRUE(written == Bytes(disk.begin(), disk.begin() + c.tracksWritten * kTrackBytes))
        << c.name << ": " << written.size() / kTrackBytes << " tracks";
  }
}

}  // namespace
