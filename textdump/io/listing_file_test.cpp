#include "io/listing_file.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "io/channels.h"
#include "io/work_pool.h"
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
TEST(OutputText, ALargeListingHasTheSameCrLfs) {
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
}

// Only the names the folder held before, and the listing where its path says.
std::vector<std::string> namesIn(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// An old file at the output's name stays whole until the close puts the new one in its
// place, whether it is shorter or longer; a discarded output, or one whose input turned out
// to be the old file, leaves it byte for byte and no temporary file beside it.
TEST(OutputText, AnOldFileAtItsNameIsReplacedOnlyAtTheClose) {
  enum class End { kClose, kDiscard, kReadBack };
  struct Case {
    size_t oldSize;
    End end;
  };
  TempFolder folder;
  std::string path = folder.path("old.txt");
  std::string given(100000, 'g');
  const std::string expected = "new\r\n" + given + "\r\nend\r\n";
  for (Case c : {Case{0, End::kClose}, Case{10, End::kClose}, Case{size_t{6} << 20, End::kClose},
                 Case{10, End::kDiscard}, Case{size_t{6} << 20, End::kReadBack}}) {
    SCOPED_TRACE(testing::Message() << c.oldSize << ' ' << static_cast<int>(c.end));
    const std::string old(c.oldSize, 'o');
    writeFileBytes(path, old);
    OutputText out;
    ASSERT_TRUE(out.open(path));
    out.put("new\n");
    std::string piece = given + "\r\n";
    out.giveTranslated(piece);
    out.put("end\n");
    out.flush();
    EXPECT_TRUE(readFileBytes(path) == old);
    if (c.end == End::kReadBack) {
      EXPECT_FALSE(out.protectInput(identityOfPath(path)));
      EXPECT_FALSE(out.isOpen());
    } else if (c.end == End::kDiscard) {
      out.discard();
    } else {
      EXPECT_TRUE(out.protectInput(identityOfPath(folder.path())));  // another file
      ASSERT_TRUE(out.close());
    }
    EXPECT_TRUE(readFileBytes(path) == (c.end == End::kClose ? expected : old));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"old.txt"});
  }
}

#if !defined(_WIN32)
// A run ended by a signal while it writes leaves the old listing as it was and no
// temporary file; the process still ends by that signal.
TEST(OutputTextDeathTest, AStopBySignalLeavesTheOldListing) {
  TempFolder folder;
  std::string path = folder.path("stopped.txt");
  std::string given(size_t{1} << 20, 'g');
  const std::string old(size_t{6} << 20, 'o');
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGABRT}) {
    SCOPED_TRACE(signal);
    writeFileBytes(path, old);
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
    EXPECT_TRUE(readFileBytes(path) == old);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"stopped.txt"});
  }
}

// A write that fails (here past a file-size limit) is the last one tried: close() tells
// it, removes the temporary file, and the old listing is kept; so too when the writes are
// made aside, the failure then seen at the write after it.
TEST(OutputTextDeathTest, AFailedWriteIsTheLastAndKeepsTheOldListing) {
  TempFolder folder;
  std::string path = folder.path("limited.txt");
  for (bool aside : {false, true}) {
    SCOPED_TRACE(aside);
    writeFileBytes(path, "old");
    EXPECT_EXIT(
        {
          std::signal(SIGXFSZ, SIG_IGN);
          struct rlimit limit {};
          limit.rlim_cur = limit.rlim_max = 200000;
          ::setrlimit(RLIMIT_FSIZE, &limit);
          WorkPool pool(3);
          OutputText out;
          bool opened = out.open(path);
          if (aside) out.writeAside(pool);
          for (int i = 0; i < 40; ++i) {
            std::string given(100000, 'a');
            out.giveTranslated(given);
            out.put(std::string(70000, 'b'));
          }
          out.flush();
          std::exit(opened && !out.close() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFileBytes(path), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"limited.txt"});
  }
}

// What is not a regular file is never a listing: a FIFO would hang the run, a device
// cannot be replaced. Neither is a folder or a write-protected file (root included).
TEST(OutputText, OnlyARegularWritableFileOrANewNameOpens) {
  TempFolder folder;
  std::string fifo = folder.path("pipe.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string kept = folder.path("kept.txt");
  writeFileBytes(kept, "kept");
  ASSERT_EQ(::chmod(kept.c_str(), 0444), 0);
  OutputText out;
  for (const std::string& path : {fifo, kept, folder.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(out.open(path));
  }
  EXPECT_EQ(readFileBytes(kept), "kept");
  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"kept.txt", "pipe.txt"}));
}
#endif

// Written on a pool's aside work, the listing has the same bytes in the same order, the
// pieces handed over translated among them, however it ends: a close or a discard with a
// write in flight waits for it, and writing in place again goes on behind it.
TEST(OutputText, WrittenAsideTheListingIsTheSameHoweverItEnds) {
  enum class End { kClose, kInPlaceThenClose, kDiscard };
  TempFolder folder;
  std::string path = folder.path("aside.txt");
  const std::string old = "old";
  for (End end : {End::kClose, End::kInPlaceThenClose, End::kDiscard}) {
    SCOPED_TRACE(static_cast<int>(end));
    writeFileBytes(path, old);
    WorkPool pool(3);
    OutputText out;
    ASSERT_TRUE(out.open(path));
    out.writeAside(pool);
    std::string expected;
    for (int i = 0; i < 30000; ++i) {
      std::string line(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
      out.put(line + "\n");
      expected += line + "\r\n";
      if (i % 5000 == 0) {
        std::string given = "given " + std::to_string(i) + "\r\n";
        expected += given;
        out.giveTranslated(given);
      }
    }
    out.flush();  // the last slice is in flight
    if (end == End::kInPlaceThenClose) {
      out.writeInPlace();
      out.put("end\n");
      expected += "end\r\n";
    }
    if (end == End::kDiscard) {
      out.discard();
    } else {
      ASSERT_TRUE(out.close());
    }
    EXPECT_TRUE(readFileBytes(path) == (end == End::kDiscard ? old : expected));
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"aside.txt"});
  }
}

// Pieces handed over already translated land between the others in order.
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
  EXPECT_TRUE(out.close());
}

}  // namespace
