#include "driver/plain_pointer_line.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "driver/commands.h"
#include "io/text_reader.h"

namespace {

using namespace std::string_literals;

constexpr size_t kPiece = 511;
// Behind every line, so that a short line is not declined for the bytes that follow it.
const std::string kNextLine = "PRINT the line that follows this one\n";

// A line read at a glance must be what the general reading makes of it: a pointer line
// with the same operands, taken whole in one piece.
void expectReadAsGenerally(const std::string& bytes, const PlainPointerLine& plain) {
  TextReader reader(bytes);
  std::string_view piece;
  ASSERT_TRUE(reader.readPiece(piece, kPiece));
  EXPECT_TRUE(piece.ends_with('\n'));
  std::string_view line = piece.substr(0, piece.find('\0'));
  std::string_view word = commandWord(line);
  const CommandRow* row = commandRowOf(word);
  ASSERT_TRUE(row != nullptr && isPointerCommand(*row));
  EXPECT_EQ(plain.logical, row->handler == rawLogicalCommand);
  PointerOperands operands = scanPointerOperands(ScriptLine{line, word});
  EXPECT_EQ(plain.first, operands.first);
  EXPECT_EQ(plain.text, operands.text);
  EXPECT_EQ(plain.label, operands.label);
  EXPECT_EQ(plain.bytes, reader.memoryTaken());
}

TEST(PlainPointerLine, CommonShapesAreReadAsTheGeneralReadingReadsThem) {
  std::string longLabel(511 - 13, 'L');  // with "RAW 10 1200 " and the LF: 511 bytes
  struct Case {
    std::string line;
    bool logical;
    uint32_t first, text;
    std::string label;
  } cases[] = {
      {"RAW 7D08F8 231D59 p999998\n", false, 0x7D08F8, 0x231D59, "p999998"},
      {"RAW_LOGICAL 0 1200 b\n", true, 0, 0x1200, "b"},
      {"RAW 10 1200 a\r\n", false, 0x10, 0x1200, "a"},
      {"RAW 7d08f8 aBcDeF x\n", false, 0x7D08F8, 0xABCDEF, "x"},
      {"RAW FFFFFFFF 80000000 eight_digits\n", false, 0xFFFFFFFF, 0x80000000, "eight_digits"},
      {"RAW 0 00000001 zeros\n", false, 0, 1, "zeros"},
      {"RAW 10 1200 \n", false, 0x10, 0x1200, ""},
      {"RAW 10 1200 \r\n", false, 0x10, 0x1200, ""},
      // Bytes above 0x7F and below a blank other than white space are label characters.
      {"RAW 10 1200 \x82\xa0\x82\xa2\n", false, 0x10, 0x1200, "\x82\xa0\x82\xa2"},
      {"RAW 10 1200 a\x01"
       "b\x7f"
       "c\n",
       false, 0x10, 0x1200,
       "a\x01"
       "b\x7f"
       "c"},
      {"RAW 10 1200 a_label_longer_than_an_entry_keeps_it_is\n", false, 0x10, 0x1200,
       "a_label_longer_than_an_entry_keeps_it_is"},
      {"RAW 10 1200 " + longLabel + "\n", false, 0x10, 0x1200, longLabel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.line));
    std::string bytes = c.line + kNextLine;
    PlainPointerLine plain{};
    ASSERT_TRUE(readPlainPointerLine(bytes, 0, kPiece, plain));
    EXPECT_EQ(plain.logical, c.logical);
    EXPECT_EQ(static_cast<uint32_t>(plain.first), c.first);
    EXPECT_EQ(static_cast<uint32_t>(plain.text), c.text);
    EXPECT_EQ(plain.label, c.label);
    EXPECT_EQ(plain.bytes, c.line.size());
    expectReadAsGenerally(bytes, plain);
    // The same where it lies behind another line.
    std::string among = kNextLine + bytes;
    PlainPointerLine there{};
    ASSERT_TRUE(readPlainPointerLine(among, kNextLine.size(), kPiece, there));
    EXPECT_EQ(there.label.data() - among.data(),
              static_cast<ptrdiff_t>(kNextLine.size()) + (plain.label.data() - bytes.data()));
    EXPECT_EQ(there.bytes, plain.bytes);
  }
}

// Lines near the common shape: each is left to the general reading or read as it reads it.
TEST(PlainPointerLine, LinesOfOtherShapesAreNotMisread) {
  const std::string lines[] = {
      "RAW 123456789 1200 nine_digits\n"s,
      "RAW 10 123456789 nine_digits\n"s,
      "RAW -1 1200 sign\n"s,
      "RAW +1 1200 sign\n"s,
      "RAW 10 -1200 sign\n"s,
      "RAW 0x10 1200 prefix\n"s,
      "RAW 10 0X1200 prefix\n"s,
      "RAW 10G 1200 not_hex\n"s,
      "RAW 10 1200\n"s,
      "RAW 10 1200\r\n"s,
      "RAW 10\n"s,
      // Bytes whose low seven bits are digits or hex letters.
      "RAW \xb1 1200 high\n"s,
      "RAW 10 \xc1 high\n"s,
      "RAW 1\x10 1200 control\n"s,
      // Other white space, or more of it.
      "RAW\t10 1200 tab\n"s,
      "RAW 10\t1200 tab\n"s,
      "RAW 10 1200\ttab\n"s,
      "RAW  10 1200 two\n"s,
      "RAW 10  1200 two\n"s,
      "RAW 10 1200  two\n"s,
      "RAW 10 1200 a b\n"s,
      "RAW 10 1200 a\tb\n"s,
      "RAW 10 1200 a \n"s,
      // A NUL ends the line, a lone CR stays in it.
      "RAW 10 1200 a\0b\n"s,
      "RAW 10\0 1200 a\n"s,
      "RAW 10 1200 a\rb\n"s,
      "RAW 10 1200 a\r\r\n"s,
      "RAW 10 1200 a\r"s,
      // Other words, or the word not at the start.
      "RAWX 1 2 a\n"s,
      "raw 1 2 a\n"s,
      " RAW 1 2 a\n"s,
      "\tRAW 1 2 a\n"s,
      "RAW_LOGICALX 1 2 a\n"s,
      "RAW_INDEX 1 2 a\n"s,
      "PRINT RAW 1 2 a\n"s,
  };
  for (const std::string& line : lines) {
    std::string bytes = line + kNextLine;
    SCOPED_TRACE(testing::PrintToString(bytes));
    PlainPointerLine plain{};
    if (readPlainPointerLine(bytes, 0, kPiece, plain)) expectReadAsGenerally(bytes, plain);
  }
}

TEST(PlainPointerLine, OnlyALineThatOnePieceHoldsWholeWithItsLineFeed) {
  std::string line = "RAW 10 1200 " + std::string(511 - 13, 'L') + "\n";
  PlainPointerLine plain{};
  // One byte past the piece.
  EXPECT_FALSE(
      readPlainPointerLine("RAW 10 1200 L" + line.substr(12) + kNextLine, 0, kPiece, plain));
  EXPECT_TRUE(readPlainPointerLine(line + kNextLine, 0, kPiece, plain));
  EXPECT_FALSE(readPlainPointerLine(line + kNextLine, 0, kPiece - 1, plain));
  // A last line without a LF meets the end of the file.
  EXPECT_FALSE(readPlainPointerLine("RAW 10 1200 " + std::string(40, 'x'), 0, kPiece, plain));
}

}  // namespace
