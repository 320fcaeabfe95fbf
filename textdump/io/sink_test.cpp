#include "io/sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace
