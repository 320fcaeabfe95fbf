// The conversion of one file: its type by extension, the refusals with their texts, the
// messages of failures the user must see, and the xdf images made.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "file_size_limit.h"
#include "flatimg.h"
#include "image_files.h"
#include "temp_folder.h"

namespace {

struct Conversion {
  int result = 0;
  std::string failure;
  std::string messages;  // what the port told the user
};

// Unlike a plain call, this also hands back what was written to standard error, so each test can
// say whether the user should have been told.
Conversion convert(const std::string& path) {
  static unsigned char trackBuffer[kTrackSize];
  // A track that should be zeros but was written from an uncleared buffer would come out as 0xAA.
  std::memset(trackBuffer, 0xAA, sizeof trackBuffer);  // its content on entry must not matter
  testing::internal::CaptureStderr();
  const int result =
      ConvertImage(path.c_str(), ImageTypeOf(path.c_str(), FrontEnd::kCommandLine), trackBuffer);
  std::string messages = testing::internal::GetCapturedStderr();
  // failureReason is a global: null when there is no reason, and valid only until the next
  // conversion.
  return {result, failureReason != nullptr ? failureReason->cp932 : "", messages};
}

// Works for three-letter extensions only: Game.Dim becomes Game.xdf, with the rest of the name as
// it was.
std::string xdfOf(std::string path) {
  return path.replace(path.size() - 3, 3, "xdf");
}

// Folders and links count as well, so a leftover working file of any kind shows up. The set makes
// the result independent of the order in which the system lists the entries.
std::set<std::string> namesIn(const TempFolder& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path(""))) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The image of a disk on which all 154 tracks are stored, in order.
Bytes allTracks() {
  std::vector<int> every(kTracks);
  for (int t = 0; t < kTracks; ++t) every[static_cast<std::size_t>(t)] = t;
  return expectedXdf(every);
}

// Each path is of the same kind as a plain name with the given extension, or of none.
TEST(ImageType, IsTakenFromTheLastDotOfTheNameIgnoringCase) {
  const struct {
    const char* path;
    const char* sameAs;
  } cases[] = {
      {"GAME.DIM", "x.dim"},         {"game.dim", "x.dim"},
      {"Game.Dim", "x.dim"},         {"disk.DCU", "x.dcu"},
      {"disk.dcp", "x.dcp"},         {"x.D2F", "x.d2f"},
      {"./disks/game.dim", "x.dim"}, {"my.game.DIM", "x.dim"},
      {"C:\\a.b\\c.dcp", "x.dcp"},   {"DISK.HDM", "x.hdm"},
      {"disk.Fdi", "x.fdi"},         {"a.b/GAME.D88", "x.d88"},
      {"disk.Nfd", "x.nfd"},         {"game", nullptr},
      {"game.dim.bak", nullptr},     {"game.dimx", nullptr},
      {"game.di", nullptr},          {"dir.dim/readme", nullptr},
      {"dir.dim\\readme", nullptr},  {"", nullptr},
      {"game.xdf", nullptr},         {"game. dim", nullptr},
      {"game.d88.txt", nullptr},     {"game.d8", nullptr},
  };
  for (const auto& c : cases) {
    const ImageType expected =
        c.sameAs == nullptr ? kNotImage : ImageTypeOf(c.sameAs, FrontEnd::kCommandLine);
    if (c.sameAs != nullptr) {
      EXPECT_NE(expected, kNotImage) << c.sameAs;
    }
    EXPECT_EQ(ImageTypeOf(c.path, FrontEnd::kCommandLine), expected) << c.path;
  }
  EXPECT_NE(ImageTypeOf("x.dcp", FrontEnd::kCommandLine),
            ImageTypeOf("x.dim", FrontEnd::kCommandLine));
}

// The dialog takes the kinds it always took; the containers are the command line's alone.
TEST(ImageType, TheDialogTakesOnlyItsOwnKinds) {
  for (const char* path : {"a.dcp", "a.DCU", "a.dim", "a.d2f"}) {
    EXPECT_EQ(ImageTypeOf(path, FrontEnd::kDialog), ImageTypeOf(path, FrontEnd::kCommandLine))
        << path;
    EXPECT_NE(ImageTypeOf(path, FrontEnd::kDialog), kNotImage) << path;
  }
  for (const char* path : {"a.hdm", "a.FDI", "a.d88", "a.NFD"}) {
    EXPECT_EQ(ImageTypeOf(path, FrontEnd::kDialog), kNotImage) << path;
  }
  EXPECT_EQ(convertedExtensions(FrontEnd::kDialog), ".dcp, .dcu, .dim");
  EXPECT_EQ(convertedExtensions(FrontEnd::kCommandLine),
            ".dcp, .dcu, .dim, .hdm, .fdi, .d88, .nfd");
}

// Each refusal leaves no output behind, and an earlier xdf of that name as it was.
TEST(Conversion, RefusedHeadersGiveTheirReasonAndTouchNoOutput) {
  // The file has exactly the size of a full DCP, 162 + 1261568 bytes, at which the track flags are
  // overruled. The media byte 2 must still be refused.
  Bytes exactSizeMedia2 = dcpImage(2, {});
  exactSizeMedia2.resize(kDcpHeaderSize + kXdfSize, 0x11);
  // The short headers lack a single byte. nosig1.dim has both a wrong signature and the
  // unsupported media 1, and its reason is kNotDim: the signature is checked before the media.
  // media1.dim has the right signature and gets as far as the media check. long.d2f holds a whole
  // DIM image, so the extension decides and not the content.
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
    // The first run shows that no xdf is made, the second that an existing one survives.
    Conversion got = convert(source);
    EXPECT_EQ(got.result, 1) << c.name;
    EXPECT_EQ(got.failure, c.reason.cp932) << c.name;
    // A refusal only sets the reason; printing it is left to the caller.
    EXPECT_EQ(got.messages, "") << c.name;
    EXPECT_FALSE(std::filesystem::exists(output)) << c.name;

    const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};
    writeFile(output, earlier);
    EXPECT_EQ(convert(source).failure, c.reason.cp932) << c.name;
    EXPECT_EQ(readFile(output), earlier) << c.name;
  }
}

TEST(Conversion, FailuresTheUserMustSeeAreShownAndLeaveNoFailureReason) {
  TempFolder folder;
  const std::string missing = folder.path("missing.dim");
  const std::string blocked = folder.path("blocked.dcp");
  // A folder whose name passes as an image, so the type check lets it through and the failure
  // comes when it is opened.
  const std::string folderSource = folder.path("folder.dim");  // no file to read
  writeFile(blocked, dcpImage(1, {3}));
  std::filesystem::create_directory(folderSource);
  // A folder in the place of the output: the source is fine and its header accepted, but no file
  // can take that name.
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
    // An empty DIM is a read error and sets failureReason. The conversion after it must clear
    // that, or the front end would show the old reason beside the new message.
    writeFile(folder.path("stale.dim"), {});
    convert(folder.path("stale.dim"));  // leaves a reason behind, which must be emptied
    const Conversion got = convert(c.source);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.failure, "");
    EXPECT_EQ(got.messages, c.message);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path("missing.xdf")));
  // The working file made before the output's name proved to be blocked must not stay behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path("blocked.~00")));
}

// A DCP without any track flags is either an empty disk or a full one, and only the exact file
// size tells them apart.
TEST(Conversion, UnflaggedTracksBecomeZerosUnlessTheDcpHasExactlyAllTracks) {
  TempFolder folder;
  Bytes full = dcpImage(1, {});
  const Bytes data = allTracks();
  full.insert(full.end(), data.begin(), data.end());
  // The 162-byte header and 154 tracks of 8192 bytes. If this did not hold, the full case would
  // test the wrong rule.
  ASSERT_EQ(full.size(), 1261730u);
  // nothing.dcp has neither flags nor data. full.DCP has no flags but 1261730 bytes, so all tracks
  // are copied. onemore.dcu is one byte longer, so the flags count again and the same data are
  // ignored in favour of zeros.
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
  // The first and last track, two neighbours and one far from the others. In the file they follow
  // each other without gaps; in the xdf each must land at its own number with zeros between.
  const std::vector<int> flagged = {0, 5, 6, 100, 153};
  Bytes dim = dimImage(0, flagged);
  // Less than a track of 8192 bytes, so it would be a read error if the copy went on after the
  // last flagged track.
  dim.insert(dim.end(), 5000, 0x77);
  writeFile(folder.path("Game.Dim"), dim);
  // Twice the size of an image, to show that no tail of the old file is left.
  writeFile(folder.path("Game.xdf"), Bytes(kXdfSize * 2, 0x55));  // replaced on success

  const Conversion got = convert(folder.path("Game.Dim"));
  EXPECT_EQ(got.result, 0);
  EXPECT_EQ(got.messages, "");
  EXPECT_TRUE(readFile(folder.path("Game.xdf")) == expectedXdf(flagged));
}

// The tracks before the one that is cut short, whether the stored tracks lie apart or
// side by side; no file but the source and its xdf is left in the folder.
TEST(Conversion, AShortTrackStopsWithTheTracksBeforeItWritten) {
  // The tenth flagged track is 19 here and 13 in the next list. Tracks that lie side by side could
  // be read in one go, and a short read must then still keep the whole ones.
  const std::vector<int> apart = {1, 3, 5, 7, 9, 11, 13, 15, 17, 19};
  const std::vector<int> together = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  const struct {
    const char* name;
    const std::vector<int>& flagged;
    bool dim;
  } cases[] = {
      {"apart.dim", apart, true},
      {"apart.dcp", apart, false},
      {"together.dim", together, true},
      {"together.dcu", together, false},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    // More tracks are flagged than stored: nine are complete, and the tenth is added below without
    // its last byte.
    Bytes source = c.dim ? dimImage(0, c.flagged, 9) : dcpImage(1, c.flagged, 9);
    source.insert(source.end(), kTrackBytes - 1, 0x33);  // the tenth, a byte short
    writeFile(folder.path(c.name), source);
    const Conversion got = convert(folder.path(c.name));
    EXPECT_EQ(got.result, 1) << c.name;
    EXPECT_EQ(got.failure, texts::kReadError.cp932) << c.name;
    const Bytes written = readFile(xdfOf(folder.path(c.name)));
    // The output ends where the short track would begin, zeros for the unflagged ones included: 19
    // * 8192 = 155648 bytes for apart, 13 * 8192 = 106496 for together.
    EXPECT_EQ(written.size(), c.flagged[9] * kTrackBytes) << c.name;
    EXPECT_TRUE(written == expectedXdf(c.flagged, 9)) << c.name;
    // The source and its xdf.
    EXPECT_EQ(namesIn(folder).size(), 2u) << c.name;
  }
}

// A failure after the header leaves an earlier image of the output's name as it was, and
// no new file behind: a source that ends inside a stored track, or a disk that fills up.
TEST(Conversion, AFailureAfterTheHeaderKeepsAnEarlierImage) {
  // Three tracks of 0x5A, which neither case could produce, so any write to the file would show.
  const Bytes earlier(3 * kTrackBytes, 0x5A);
  for (const bool diskFills : {false, true}) {
    TempFolder folder;
    const std::string source = folder.path("game.dim");
    // In the other case three tracks are flagged and two stored, so the source ends after 16384
    // bytes of output, well below the limit set further down, and the error is a read error.
    writeFile(source, diskFills ? dimImage(0, {0, 1, 2, 9, 10}) : dimImage(0, {0, 1, 2}, 2));
    writeFile(folder.path("game.xdf"), earlier);
    Conversion got;
    {
      // 4 * 8192 + 100 = 32868 bytes: the fifth track no longer fits. The source is larger than
      // that, so it has to be written before the limit exists; reading it is not affected.
      const FileSizeLimit limit(4 * kTrackBytes + 100);
      got = convert(source);
    }
    EXPECT_EQ(got.result, 1) << diskFills;
    EXPECT_EQ(got.failure, (diskFills ? texts::kWriteError : texts::kReadError).cp932);
    EXPECT_EQ(got.messages, "");
    EXPECT_TRUE(readFile(folder.path("game.xdf")) == earlier) << diskFills;
    // The unfinished new file is gone.
    EXPECT_EQ(namesIn(folder), (std::set<std::string>{"game.dim", "game.xdf"}));
  }
}

// The counterpart to the test above: with no earlier image to protect, the part that was written
// stays under the output's name.
TEST(Conversion, AFullDiskWithoutAnEarlierImageLeavesWhatItTook) {
  TempFolder folder;
  writeFile(folder.path("full.dim"), dimImage(0, {0, 1}));
  Conversion got;
  {
    // Room for tracks 0 and 1 from the source and for track 2, which is zeros; the write of track
    // 3 fails.
    const FileSizeLimit limit(3 * kTrackBytes);
    got = convert(folder.path("full.dim"));
  }
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.failure, texts::kWriteError.cp932);
  Bytes tookTracks = expectedXdf({0, 1});
  // The expected image cut at the limit, 3 * 8192 = 24576 bytes.
  tookTracks.resize(3 * kTrackBytes);
  EXPECT_TRUE(readFile(folder.path("full.xdf")) == tookTracks);
  EXPECT_EQ(namesIn(folder).size(), 2u);
}

// A link at the output's name gives way to the new image; what it leads to (the source
// itself, or any other file) is never written.
TEST(Conversion, ALinkAtTheOutputsNameIsReplacedNotWrittenThrough) {
  const Bytes other = {'o', 't', 'h', 'e', 'r'};
  // Truncating disk.xdf in place would empty the source in the first two cases and the other file
  // in the next two, and would create nowhere.bin in the last.
  const struct {
    const char* name;
    bool symbolic;
    const char* target;  // in the folder
  } cases[] = {
      {"symbolic link to the source", true, "disk.dcp"},
      {"hard link of the source", false, "disk.dcp"},
      {"symbolic link to another file", true, "other.bin"},
      {"hard link of another file", false, "other.bin"},
      {"dangling symbolic link", true, "nowhere.bin"},
  };
  for (const auto& c : cases) {
    for (const bool fails : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fails ? ", failed conversion" : ""));
      TempFolder folder;
      // The failing source flags tracks 2 and 4 but stores only one, so the data end at track 4,
      // after the header was accepted.
      const Bytes source = fails ? dcpImage(1, {2, 4}, 1) : dcpImage(1, {2, 4});
      writeFile(folder.path("disk.dcp"), source);
      writeFile(folder.path("other.bin"), other);
      if (c.symbolic) {
        std::filesystem::create_symlink(folder.path(c.target), folder.path("disk.xdf"));
      } else {
        std::filesystem::create_hard_link(folder.path(c.target), folder.path("disk.xdf"));
      }
      const Conversion got = convert(folder.path("disk.dcp"));
      EXPECT_EQ(got.result, fails ? 1 : 0);
      EXPECT_TRUE(readFile(folder.path("disk.dcp")) == source);
      EXPECT_TRUE(readFile(folder.path("other.bin")) == other);
      // Success puts a regular file where the link was. A failure keeps the link as it would keep
      // an earlier image, even if it leads nowhere.
      EXPECT_EQ(std::filesystem::is_symlink(folder.path("disk.xdf")), fails && c.symbolic);
      if (!fails) {
        EXPECT_TRUE(readFile(folder.path("disk.xdf")) == expectedXdf({2, 4}));
      }
      // The same three names in each case: nowhere.bin was not created through the dangling link,
      // and no working file is left.
      EXPECT_EQ(namesIn(folder), (std::set<std::string>{"disk.dcp", "disk.xdf", "other.bin"}));
    }
  }
}

// The new file is made under a name no file has, and files of the names it passed over
// stay as they are.
TEST(Conversion, FilesOfTheNewFilesNamesAreLeftAlone) {
  TempFolder folder;
  writeFile(folder.path("disk.dcu"), dcpImage(1, {0}));
  // Three ways for a name to be taken: a file, a folder and a link. The converter has to pass over
  // all of them to reach a free one.
  writeFile(folder.path("disk.~00"), {'a'});
  std::filesystem::create_directory(folder.path("disk.~01"));
  // The link leads to the source, so opening this name for writing would destroy the file being
  // converted.
  std::filesystem::create_symlink("disk.dcu", folder.path("disk.~02"));
  const Conversion got = convert(folder.path("disk.dcu"));
  EXPECT_EQ(got.result, 0);
  EXPECT_TRUE(readFile(folder.path("disk.xdf")) == expectedXdf({0}));
  EXPECT_TRUE(readFile(folder.path("disk.~00")) == Bytes{'a'});
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path("disk.~02")));
  // The source, the three taken names and the new xdf; the working file itself has become the
  // output.
  EXPECT_EQ(namesIn(folder).size(), 5u);
}

}  // namespace

namespace {

// A source reached through a link that ends at its own xdf's name would be lost with that
// name: it is refused and keeps every byte, and so does the link.
TEST(Conversion, ASourceThatIsALinkToItsOutputIsRefused) {
  for (const char* name : {"real.d88", "real.dcp"}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    const Bytes disk =
        std::string(name).ends_with("d88") ? d88Image(d88TracksOf(rawDisk())) : dcpImage(1, {0, 7});
    writeFile(folder.path("real.xdf"), disk);
    std::filesystem::create_symlink("real.xdf", folder.path(name));
    const Conversion got = convert(folder.path(name));
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.failure, "");
    EXPECT_EQ(got.messages, "flatimg: " + folder.path("real.xdf") + ": cannot create file\n");
    EXPECT_TRUE(readFile(folder.path("real.xdf")) == disk);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path(name)));
    EXPECT_EQ(namesIn(folder).size(), 2u);
  }
}

// Judged by the mode, so that it holds for root too (for whom access() allows any write);
// a FIFO, whether it has the source's name or the xdf's, is refused without waiting for it.
TEST(Conversion, WriteProtectedXdfsAndFifosAreRefused) {
  TempFolder folder;
  const Bytes earlier = {'k', 'e', 'p', 't'};
  writeFile(folder.path("kept.dim"), dimImage(0, {1}));
  writeFile(folder.path("kept.xdf"), earlier);
  std::filesystem::permissions(folder.path("kept.xdf"), std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::group_read |
                                                            std::filesystem::perms::others_read);
  writeFile(folder.path("pipe.dim"), dimImage(0, {1}));
  ASSERT_EQ(::mkfifo(folder.path("pipe.xdf").c_str(), 0644), 0);
  ASSERT_EQ(::mkfifo(folder.path("p.hdm").c_str(), 0644), 0);
  const struct {
    const char* source;
    const char* shown;
    const char* message;
  } cases[] = {
      {"kept.dim", "kept.xdf", "cannot create file"},
      {"pipe.dim", "pipe.xdf", "cannot create file"},
      {"p.hdm", "p.hdm", "cannot open file"},
  };
  for (const auto& c : cases) {
    const Conversion got = convert(folder.path(c.source));
    EXPECT_EQ(got.result, 1) << c.source;
    EXPECT_EQ(got.messages, "flatimg: " + folder.path(c.shown) + ": " + c.message + "\n");
  }
  EXPECT_EQ(readFile(folder.path("kept.xdf")), earlier);
  EXPECT_TRUE(std::filesystem::is_fifo(folder.path("pipe.xdf")));
  EXPECT_EQ(namesIn(folder).size(), 5u);
}

}  // namespace
