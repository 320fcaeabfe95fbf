// The conversion of one file: its type by extension, the refusals with their texts, the
// messages of failures the user must see, and the xdf images made.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "flatimg.h"
#include "image_files.h"
#include "temp_folder.h"

namespace {

struct Conversion {
  int result;
  std::string failure;
  std::string messages;  // what the port told the user
};

Conversion convert(const std::string& path) {
  static unsigned char trackBuffer[kTrackSize];
  std::memset(trackBuffer, 0xAA, sizeof trackBuffer);  // its content on entry must not matter
  testing::internal::CaptureStderr();
  const int result = ConvertImage(path.c_str(), ImageTypeOf(path.c_str()), trackBuffer);
  std::string messages = testing::internal::GetCapturedStderr();
  return {result, failureText, messages};
}

Bytes allTracks() {
  std::vector<int> every(kTracks);
  for (int t = 0; t < kTracks; ++t) every[static_cast<std::size_t>(t)] = t;
  return expectedXdf(every);
}

TEST(ImageType, IsTakenFromTheLastDotOfTheNameIgnoringCase) {
  const struct {
    const char* path;
    ImageType type;
  } cases[] = {
      {"GAME.DIM", kDimImage},         {"game.dim", kDimImage},
      {"Game.Dim", kDimImage},         {"disk.DCU", kDcpImage},
      {"disk.dcp", kDcpImage},         {"x.D2F", kD2fImage},
      {"./disks/game.dim", kDimImage}, {"my.game.DIM", kDimImage},
      {"C:\\a.b\\c.dcp", kDcpImage},   {"game", kNotImage},
      {"game.dim.bak", kNotImage},     {"game.dimx", kNotImage},
      {"game.di", kNotImage},          {"dir.dim/readme", kNotImage},
      {"dir.dim\\readme", kNotImage},  {"", kNotImage},
      {"game.xdf", kNotImage},         {"game. dim", kNotImage},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageTypeOf(c.path), c.type) << c.path;
}

// Each refusal leaves no output behind, and an earlier xdf of that name as it was.
TEST(Conversion, RefusedHeadersGiveTheirReasonAndTouchNoOutput) {
  Bytes exactSizeMedia2 = dcpImage(2, {});
  exactSizeMedia2.resize(kDcpHeaderSize + kXdfSize, 0x11);
  const struct {
    const char* name;
    Bytes source;
    const Text& reason;
  } cases[] = {
      {"shortdcp.dcp", Bytes(kDcpHeaderSize - 1, 1), texts::kReadError},
      {"shortdim.dim", Bytes(kDimHeaderSize - 1, 0), texts::kReadError},
      {"empty.dcu", Bytes(), texts::kReadError},
      {"media0.dcp", dcpImage(0, {0}), texts::kUnsupported},
      {"exactsize.dcp", exactSizeMedia2, texts::kUnsupported},
      {"nosig0.dim", dimImage(0, {0}, 1, "DIFX"), texts::kNotDim},
      {"nosig1.dim", dimImage(1, {0}, 1, "\0\0\0\0"), texts::kNotDim},
      {"lowercase.dim", dimImage(0, {0}, 1, "difc"), texts::kNotDim},
      {"media1.dim", dimImage(1, {0}), texts::kUnsupported},
      {"header.d2f", Bytes(128, 0), texts::kReadError},
      {"long.d2f", dimImage(0, {0}), texts::kReadError},
      {"tiny.d2f", Bytes(3, 0), texts::kReadError},
  };
  TempFolder folder;
  for (const auto& c : cases) {
    const std::string source = folder.path(c.name);
    std::string output = source;
    output.replace(output.size() - 3, 3, "xdf");
    writeFile(source, c.source);
    Conversion got = convert(source);
    EXPECT_EQ(got.result, 1) << c.name;
    EXPECT_EQ(got.failure, c.reason.cp932) << c.name;
    EXPECT_EQ(got.messages, "") << c.name;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;

    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeFile(output, earlier);
    EXPECT_EQ(convert(source).failure, c.reason.cp932) << c.name;
    EXPECT_EQ(readFile(output), earlier) << c.name;
  }
}

TEST(Conversion, FailuresTheUserMustSeeAreShownAndLeaveFailureTextEmpty) {
  TempFolder folder;
  const std::string missing = folder.path("missing.dim");
  const std::string blocked = folder.path("blocked.dcp");
  const std::string folderSource = folder.path("folder.dim");  // no file to read
  writeFile(blocked, dcpImage(1, {3}));
  std::filesystem::create_directory(folderSource);
  std::filesystem::create_directory(folder.path("blocked.xdf"));
  const struct {
    std::string source;
    std::string message;
  } cases[] = {
      {missing, "flatimg: " + missing + ": cannot open file\n"},
      {folderSource, "flatimg: " + folderSource + ": cannot open file\n"},
      {blocked, "flatimg: " + folder.path("blocked.xdf") + ": cannot create file\n"},
  };
  for (const auto& c : cases) {
    writeFile(folder.path("stale.dim"), {});
    convert(folder.path("stale.dim"));  // leaves a reason behind, which must be emptied
    const Conversion got = convert(c.source);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.failure, "");
    EXPECT_EQ(got.messages, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path("missing.xdf")));
}

TEST(Conversion, UnflaggedTracksBecomeZerosUnlessTheDcpHasExactlyAllTracks) {
  TempFolder folder;
  Bytes full = dcpImage(1, {});
  const Bytes data = allTracks();
  full.insert(full.end(), data.begin(), data.end());
  ASSERT_EQ(full.size(), 1261730u);
  const struct {
    const char* name;
    Bytes source;
    Bytes xdf;
  } cases[] = {
      {"nothing.dcp", dcpImage(1, {}), Bytes(kXdfSize, 0)},
      {"full.DCP", full, data},
      {"onemore.dcu",
       [&] {
         Bytes b = full;
         b.push_back(0);
         return b;
       }(),
       Bytes(kXdfSize, 0)},
  };
  for (const auto& c : cases) {
    const std::string source = folder.path(c.name);
    writeFile(source, c.source);
    const Conversion got = convert(source);
    EXPECT_EQ(got.result, 0) << c.name;
    EXPECT_EQ(got.failure, "") << c.name;
    std::string output = source;
    output.replace(output.size() - 3, 3, "xdf");
    EXPECT_TRUE(readFile(output) == c.xdf) << c.name;
  }
}

TEST(Conversion, StoredTracksLandAtTheirFlagsAndTrailingBytesAreIgnored) {
  TempFolder folder;
  const std::vector<int> flagged = {0, 5, 6, 100, 153};
  Bytes dim = dimImage(0, flagged);
  dim.insert(dim.end(), 5000, 0x77);
  writeFile(folder.path("Game.Dim"), dim);
  writeFile(folder.path("Game.xdf"), Bytes(kXdfSize * 2, 0x55));  // replaced on success

  const Conversion got = convert(folder.path("Game.Dim"));
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.messages, "");
  EXPECT_TRUE(readFile(folder.path("Game.xdf")) == expectedXdf(flagged));
}

TEST(Conversion, AShortTrackStopsWithTheTracksBeforeItWritten) {
  TempFolder folder;
  const std::vector<int> flagged = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  for (const char* name : {"nine.dim", "nine.dcp"}) {
    Bytes source =
        std::string(name).ends_with("dim") ? dimImage(0, flagged, 9) : dcpImage(1, flagged, 9);
    source.insert(source.end(), kTrackBytes - 1, 0x33);  // the tenth, a byte short
    writeFile(folder.path(name), source);
    const Conversion got = convert(folder.path(name));
    EXPECT_EQ(got.result, 1) << name;
    EXPECT_EQ(got.failure, texts::kReadError.cp932) << name;
    std::string output = folder.path(name);
    output.replace(output.size() - 3, 3, "xdf");
    const Bytes written = readFile(output);
    EXPECT_EQ(written.size(), 19 * kTrackBytes) << name;
    EXPECT_TRUE(written == expectedXdf(flagged, 9)) << name;
  }
}

TEST(Conversion, AFailedWriteIsAWriteError) {
  TempFolder folder;
  writeFile(folder.path("full.dim"), dimImage(0, {0, 1}));
  std::filesystem::create_symlink("/dev/full", folder.path("full.xdf"));
  const Conversion got = convert(folder.path("full.dim"));
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.failure, texts::kWriteError.cp932);
}

}  // namespace
