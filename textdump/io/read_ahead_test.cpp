// A file read ahead in stretches on many threads must still come out byte for byte as it
// lies, however the reads fall against the stretches, whether a stretch is read ahead or
// not, and where the file ends.
#include "io/read_ahead.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "file_bytes.h"
#include "io/read_at.h"
#include "io/work_pool.h"
#include "temp_folder.h"

namespace {

std::string patternOf(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

struct Case {
  size_t fileSize, pieces, pieceSize, take;
  bool aheadEveryTime;  // a stretch planned and read before every take, or every third
};

TEST(ReadAheadTest, GivesTheFileAsItLies) {
  TempFolder folder;
  WorkPool pool(3);
  const Case cases[] = {
      {0, 2, 4, 3, true},         {1, 2, 4, 3, true},        {100, 3, 5, 7, true},
      {100, 3, 5, 7, false},      {100, 1, 1, 1, true},      {99, 4, 8, 32, true},
      {96, 4, 8, 32, true},       {1000, 2, 16, 100, false}, {1000, 5, 7, 1, false},
      {4096, 3, 512, 1536, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.fileSize << " pieces " << c.pieces << "x"
                                    << c.pieceSize << " take " << c.take);
    std::string bytes = patternOf(c.fileSize);
    writeFileBytes(folder.path("file"), bytes);
    std::FILE* file = std::fopen(folder.path("file").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ReadAhead ahead(file, 0, c.pieces, c.pieceSize);
    std::string got;
    std::string part(c.take, '\0');
    for (size_t round = 0;; ++round) {
      if (c.aheadEveryTime || round % 3 == 0) {
        size_t stretch = ahead.plan();
        pool.run(ahead.pieces(), [&](size_t i) { ahead.read(stretch, i); });
        ahead.done(stretch);
      }
      // What is ready is what a read gives next.
      std::string_view ready = ahead.ready();
      EXPECT_EQ(ready, std::string_view(bytes).substr(got.size(), ready.size()));
      size_t n = ahead.readBytes(part.data(), part.size());
      got.append(part, 0, n);
      if (n < part.size()) break;
    }
    EXPECT_EQ(got, bytes);
    std::fclose(file);
  }
}

TEST(ReadAheadTest, SkipTakesReadyBytesOnly) {
  TempFolder folder;
  std::string bytes = patternOf(50);
  writeFileBytes(folder.path("file"), bytes);
  std::FILE* file = std::fopen(folder.path("file").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ReadAhead ahead(file, 0, 2, 10);
  size_t stretch = ahead.plan();
  ahead.read(stretch, 0);
  ahead.read(stretch, 1);
  ahead.done(stretch);
  ahead.skip(15);
  EXPECT_EQ(ahead.ready(), std::string_view(bytes).substr(15, 5));
  // Past the ready bytes skip stops; the read goes on from there.
  ahead.skip(100);
  char rest[40];
  ASSERT_EQ(ahead.readBytes(rest, sizeof rest), 30u);
  EXPECT_EQ(std::string_view(rest, 30), std::string_view(bytes).substr(20));
  char at[8];
  EXPECT_EQ(readAt(file, 45, at, sizeof at), 5u);
  EXPECT_EQ(std::string_view(at, 5), std::string_view(bytes).substr(45));
  std::fclose(file);
}

}  // namespace
