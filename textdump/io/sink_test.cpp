#include "io/sink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "io/channels.h"
#include "io/text_reader.h"
#include "temp_folder.h"

namespace {

TEST(Sink, NumbersComeOutAsPrintfWouldWriteThem) {
  struct Case {
    uint32_t value;
    int width;
    const char* hex;
  } cases[] = {{0, 1, "0"},
               {0xAB, 2, "AB"},
               {5, 2, "05"},
               {0x1234, 6, "001234"},
               {0xFFFFFFFC, 1, "FFFFFFFC"},
               {0x12345678, 4, "12345678"},
               {0x9A, 1, "9A"},
               {0xFEDCBA, 0, "FEDCBA"},
               {0xFA0, 8, "00000FA0"},
               {0x1F, 10, "000000001F"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    MemorySink sink;
    sink.hex(c.value, c.width);
    EXPECT_EQ(sink.text(), c.hex);
  }
  MemorySink sink;
  sink.dec(-1);
  sink.put(' ');
  sink.dec(INT32_MIN);
  sink.put(' ');
  sink.dec(1234);
  EXPECT_EQ(sink.text(), "-1 -2147483648 1234");
}

TEST(OutputText, StoresEveryLineFeedAsCrLfAndKeepsPercentSigns) {
  TempFolder folder;
  std::string path = folder.path("crlf_out.txt");
  OutputText out;
  ASSERT_TRUE(out.open(path));
  out.put("\nA%sB\r\n\n");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(readFileBytes(path), "\r\nA%sB\r\r\n\r\n");
}

// Long enough to be written by the thread behind the output text, with LFs at every
// place of an 8-byte word, runs without any and the end of the listing in the middle of one.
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
// longer than the new one (written over, then cut at the close). A run that reads the file
// it writes finds it cut at once, holding no old byte.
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

// Every byte value at every place of an 8-byte word, in pieces of odd sizes: only LF
// (not 0x8A, 0x0B or 0x00, which differ from it in one bit) gains a CR.
TEST(CrlfMemorySink, StoresWhatTheFileWouldHold) {
  std::string text, expected;
  for (int shift = 0; shift < 8; ++shift) {
    text += std::string(static_cast<size_t>(shift), 'x');
    expected += std::string(static_cast<size_t>(shift), 'x');
    for (int byte = 0; byte < 256; ++byte) {
      if (byte == '\n') expected += '\r';
      text += static_cast<char>(byte);
      expected += static_cast<char>(byte);
    }
  }
  text += "\n\n\n";
  expected += "\r\n\r\n\r\n";
  CrlfMemorySink sink;
  for (size_t at = 0; at < text.size(); at += 77) sink.pass(std::string_view(text).substr(at, 77));
  EXPECT_EQ(sink.bytes(), expected);
}

// Every set of LFs in a word, with as few bytes behind it as the word-wise path takes and
// more: the sink is sized to what it stores, so a store past it is seen (under the
// sanitizers at least) as well as a wrong byte.
TEST(CrlfMemorySink, TranslatesEveryPlacingOfLineFeedsInAWord) {
  for (int lineFeeds = 0; lineFeeds < 256; ++lineFeeds) {
    for (size_t behind = 0; behind <= 17; ++behind) {
      std::string text, expected;
      for (int i = 0; i < 8 + static_cast<int>(behind); ++i) {
        bool lineFeed = i < 8 ? (lineFeeds >> i & 1) != 0 : i % 3 == 0;
        text += lineFeed ? '\n' : static_cast<char>('a' + i);
        expected += lineFeed ? std::string("\r\n") : std::string(1, static_cast<char>('a' + i));
      }
      CrlfMemorySink sink;
      sink.pass(text);
      ASSERT_EQ(sink.bytes(), expected) << lineFeeds << " " << behind;
    }
  }
}

// Pieces handed over already translated land between the others in order, past the
// size that the writer's thread takes on; a failed write is still known at close.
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

TEST(TextReader, ReadsCrLfAsLfAndTakesLinesInPieces) {
  TempFolder folder;
  std::string path = folder.path("pieces.txt");
  writeFileBytes(path, "abcdef\r\nx\ry\n\r\nlast");
  auto reader = TextReader::open(path);
  ASSERT_NE(reader, nullptr);
  std::string piece;
  const char* expected[] = {"abcd", "ef\n", "x\ry\n", "\n"};
  for (const char* e : expected) {
    SCOPED_TRACE(testing::PrintToString(std::string(e)));
    ASSERT_TRUE(reader->readPiece(piece, 4));
    EXPECT_EQ(piece, e);
    EXPECT_FALSE(reader->atEnd());
  }
  ASSERT_TRUE(reader->readPiece(piece, 8));
  EXPECT_EQ(piece, "last");
  EXPECT_TRUE(reader->atEnd());  // a last line without LF meets the end while it is read
  EXPECT_FALSE(reader->readPiece(piece, 4));
}

// Pieces taken a run at a time must be exactly what taking one character at a time gives,
// also where a CR LF or a piece straddles the reader's 64 KiB chunks.
TEST(TextReader, PiecesMatchCharacterByCharacterReadingAcrossChunks) {
  std::string bytes;
  uint32_t seed = 7;
  for (int i = 0; i < 300000; ++i) {
    seed = seed * 1103515245u + 12345u;
    unsigned r = (seed >> 16) % 23;
    bytes.push_back(r == 0 ? '\r' : r == 1 ? '\n' : r == 2 ? '\0' : static_cast<char>('a' + r));
  }
  bytes.replace(65535, 2, "\r\n");
  TempFolder folder;
  std::string path = folder.path("chunks.txt");
  writeFileBytes(path, bytes);
  for (size_t maxChars : {1, 7, 255, 511}) {
    SCOPED_TRACE(testing::Message() << "pieces of " << maxChars);
    auto fast = TextReader::open(path);
    auto inPlace = TextReader::open(path);
    auto slow = TextReader::open(path);
    std::string piece, expected;
    std::string_view seen;
    while (true) {
      expected.clear();
      for (int c; expected.size() < maxChars && (c = slow->get()) >= 0;) {
        expected.push_back(static_cast<char>(c));
        if (c == '\n') break;
      }
      bool got = fast->readPiece(piece, maxChars);
      ASSERT_EQ(got, !expected.empty());
      ASSERT_EQ(piece, expected);
      ASSERT_EQ(fast->atEnd(), slow->atEnd());
      ASSERT_EQ(inPlace->readPiece(seen, maxChars), got);
      ASSERT_EQ(seen, expected);
      ASSERT_EQ(inPlace->atEnd(), slow->atEnd());
      if (!got) break;
    }
  }
}

TEST(TextReader, FolderOrMissingFileCannotBeOpened) {
  TempFolder folder;
  EXPECT_EQ(TextReader::open(folder.path()), nullptr);
  EXPECT_EQ(TextReader::open(folder.path("no/such/file")), nullptr);
}

// Every piece of a reader, each followed by whether the end had been met by then.
std::string piecesOf(TextReader& reader, size_t maxChars) {
  std::string seen;
  std::string_view piece;
  while (reader.readPiece(piece, maxChars)) {
    seen += "[" + std::string(piece) + "]" + (reader.atEnd() ? "end " : " ");
  }
  return seen + (reader.atEnd() ? "end" : "");
}

// A reader over memory cuts the same pieces as one over a file of the same bytes and meets
// the end at the same place; it also hands out its bytes as they are.
TEST(TextReader, OverMemoryReadsAsOverAFile) {
  TempFolder folder;
  std::string path = folder.path("text.txt");
  const std::string cases[] = {
      "",           "a\nb\n",      "a\r\nb\r\n", "a\rb\r",      "\r\r\n\n",
      "abcdefgh\n", "abcd\r\nefg", "abcdefg\r",  "abcdefg\r\n", std::string("a\0b\n\0", 5),
  };
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    writeFileBytes(path, bytes);
    for (size_t maxChars : {1, 3, 8, 100}) {
      auto fromFile = TextReader::open(path);
      ASSERT_NE(fromFile, nullptr);
      TextReader fromMemory(bytes);
      EXPECT_EQ(piecesOf(fromMemory, maxChars), piecesOf(*fromFile, maxChars)) << maxChars;
    }
    auto raw = TextReader::open(path);
    std::string taken(bytes.size() + 2, '?');
    taken.resize(raw->readBytes(taken.data(), taken.size()));
    EXPECT_EQ(taken, bytes);
  }
}

}  // namespace
