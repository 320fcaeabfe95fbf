// The containers that only the command line reads (HDM, FDI, D88): each form of one raw
// disk converts to exactly that disk, other layouts are refused before anything is
// written (headers that cannot be read among them), and data that end early stop the copy
// with the tracks before them written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "flatimg.h"
#include "image_files.h"
#include "temp_folder.h"

namespace {

struct Conversion {
  int result;
  std::string failure;
};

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

Bytes withTracks(std::vector<D88Track> tracks, int t, D88Track track) {
  tracks[t] = std::move(track);
  return d88Image(tracks);
}

// A D88 whose track table says that track lies at offset.
Bytes withOffset(Bytes d88, int track, std::uint32_t offset) {
  for (std::size_t i = 0; i < 4; ++i) {
    d88[0x20 + 4 * static_cast<std::size_t>(track) + i] =
        static_cast<unsigned char>(offset >> 8 * i);
  }
  return d88;
}

std::uint32_t offsetOf(const Bytes& d88, int track) {
  std::uint32_t offset = 0;
  for (std::size_t i = 4; i-- > 0;) {
    offset = offset << 8 | d88[0x20 + 4 * static_cast<std::size_t>(track) + i];
  }
  return offset;
}

TEST(Containers, EveryFormOfARawDiskConvertsToExactlyThatDisk) {
  const Bytes disk = rawDisk();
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
