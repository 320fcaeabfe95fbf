#include "io/listing_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "file_bytes.h"
#include "io/channels.h"
#include "temp_folder.h"

namespace {

TEST(OutputText, StoresEveryLineFeedAsCrLfAndKeepsPercentSigns) {
  TempFolder folder;
  std::string path = folder.path("crlf_out.txt");
  OutputText out;
  ASSERT_TRUE(out.open(path));
  out.put("\nA%sB\r\n\n");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(readFileBytes(path), "\r\nA%sB\r\r\n\r\n");
}

// Many buffers long, with LFs at every place of an 8-byte word, runs without any and
// the end of the listing in the middle of one.
TEST(OutputText, ALargeListingHasTheSameCrLfsAndAWriteFailureIsKnownAtClose) {
  std::string text, expected;
  for (int i = 0; text.size() < 3000000; ++i) {
    std::string line = std::string(static_cast<size_t>(i % 19), static_cast<char>('a' + i % 26));
    if (i % 1000 == 0) line += std::string(70000, '%');
    text += line + "\n";
    expected += line + "\r\n";
  }
  text += "end";
  expected += "end";
  TempFolder folder;
  std::string path = folder.path("large_out.txt");
  OutputText out;
  ASSERT_TRUE(out.open(path));
  for (size_t at = 0; at < text.size(); at += 1000)
    out.put(std::string_view(text).substr(at, 1000));
  ASSERT_TRUE(out.close());
  EXPECT_TRUE(readFileBytes(path) == expected);

  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  ASSERT_TRUE(out.open("/dev/full"));
  out.put(text);
  EXPECT_FALSE(out.close());
}

// An old file at the output's name keeps none of its bytes, whether it is shorter or
// longer than the new one (overwritten, then truncated at the close). A run that reads the
// file it writes finds it truncated at once, holding no old byte.
TEST(OutputText, AnOldFileAtItsNameKeepsNoneOfItsBytes) {
  struct Case {
    size_t oldSize;
    bool readBack;
  };
  TempFolder folder;
  std::string path = folder.path("old.txt");
  std::string given(100000, 'g');
  const std::string expected = "new\r\n" + given + "\r\nend\r\n";
  for (Case c :
       {Case{0, true}, Case{10, true}, Case{size_t{6} << 20, true}, Case{size_t{6} << 20, false}}) {
    SCOPED_TRACE(testing::Message() << c.oldSize << (c.readBack ? " read back" : ""));
    writeFileBytes(path, std::string(c.oldSize, 'o'));
    OutputText out;
    ASSERT_TRUE(out.open(path));
    if (c.readBack) {
      out.protectInput(identityOfPath(path));
      EXPECT_EQ(readFileBytes(path), "");
    }
    out.put("new\n");
    std::string piece = given + "\r\n";
    out.giveTranslated(piece);
    out.put("end\n");
    ASSERT_TRUE(out.close());
    EXPECT_TRUE(readFileBytes(path) == expected);
  }
}

#if !defined(_WIN32)
// A run ended by a signal while it writes over an old listing leaves the new bytes
// written so far and none of the old ones, as if the file had been emptied first; the
// process still ends by that signal.
TEST(OutputTextDeathTest, AStopBySignalLeavesNoOldBytes) {
  TempFolder folder;
  std::string path = folder.path("stopped.txt");
  std::string given(size_t{1} << 20, 'g');
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT}) {
    SCOPED_TRACE(signal);
    writeFileBytes(path, std::string(size_t{6} << 20, 'o'));
    EXPECT_EXIT(
        {
          OutputText out;
          if (out.open(path)) {
            std::string piece = given;
            out.giveTranslated(piece);
            out.flush();
          }
          std::raise(signal);
        },
        testing::KilledBySignal(signal), "");
    std::string left = readFileBytes(path);
    EXPECT_GE(left.size(), given.size() / 2);
    EXPECT_TRUE(left == given.substr(0, left.size()));
  }
}
#endif

// Pieces handed over already translated land between the others in order; a failed write
// is still known at close.
TEST(OutputText, TranslatedPiecesKeepTheirPlace) {
  TempFolder folder;
  std::string path = folder.path("given.txt");
  std::string expected;
  OutputText out;
  ASSERT_TRUE(out.open(path));
  EXPECT_TRUE(out.writesFile());
  for (int i = 0; i < 40; ++i) {
    out.put("line\n");
    std::string given(100000, static_cast<char>('a' + i % 26));
    given += "\r\n";
    expected += "line\r\n" + given;
    out.giveTranslated(given);
    EXPECT_TRUE(given.empty());
  }
  out.put("end\n");
  expected += "end\r\n";
  ASSERT_TRUE(out.close());
  EXPECT_TRUE(readFileBytes(path) == expected);

  MemorySink captured;
  out.openTarget(captured, "captured");
  EXPECT_FALSE(out.writesFile());
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
  ASSERT_TRUE(out.open("/dev/full"));
  for (int i = 0; i < 40; ++i) {
    std::string given(100000, 'a');
    out.giveTranslated(given);
  }
  EXPECT_FALSE(out.close());
}

}  // namespace
