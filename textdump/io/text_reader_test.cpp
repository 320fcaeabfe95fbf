#include "io/text_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "file_bytes.h"
#include "temp_folder.h"

namespace {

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
