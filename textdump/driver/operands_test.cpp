#include "driver/operands.h"

#include <gtest/gtest.h>

#include <string>

#include "io/sink.h"

namespace {

// Scans text by kinds ('h' hex, 'd' decimal, 'w' word) and lists what each operand got;
// "?" marks one left as it was.
std::string scan(std::string_view text, std::string_view kinds) {
  OperandScanner scanner(text);
  std::string result;
  for (char kind : kinds) {
    if (!result.empty()) result += ' ';
    int32_t number = 12345;
    std::string word = "?";
    bool matched = kind == 'w'   ? scanner.word(word)
                   : kind == 'h' ? scanner.hex(number)
                                 : scanner.dec(number);
    if (!matched) {
      EXPECT_EQ(number, 12345);
      EXPECT_EQ(word, "?");
      result += '?';
    } else if (kind == 'w') {
      result += word;
    } else if (kind == 'h') {
      MemorySink hex;
      hex.hex(static_cast<uint32_t>(number));
      result += hex.text();
    } else {
      result += std::to_string(number);
    }
  }
  return result;
}

TEST(OperandScanner, ReadsAsScanfWould) {
  struct Case {
    const char* text;
    const char* kinds;
    const char* expected;
  } cases[] = {
      {" 100 10300 label\n", "hhw", "100 10300 label"},
      {" ffffffff\n", "h", "FFFFFFFF"},
      {" 0x1F 0X2a\n", "hh", "1F 2A"},
      {" 0xZ\n", "hw", "0 xZ"},           // 0x without a digit: the 0 is the number
      {" 123456789\n", "h", "23456789"},  // more than 32 bits keeps the low 32
      {" -1 +5\n", "hd", "FFFFFFFF 5"},
      {" 4294967297 -2\n", "dd", "1 -2"},
      {"\t 12\v\f34\r\n", "dd", "12 34"},
      {" 10G 5\n", "hh", "10 ?"},  // the G ends the number and then fails to match
      {" 8000 12345 A\n", "hhww", "8000 12345 A ?"},
      {" x 9000 a\n", "hhw", "? ? ?"},  // a failed operand ends the line's matching
      {" -\n", "d", "?"},
      {"\n", "w", "?"},
      {"", "hdw", "? ? ?"},
      {" a%sb c\n", "ww", "a%sb c"},
  };
  for (const Case& c : cases) EXPECT_EQ(scan(c.text, c.kinds), c.expected) << c.text;
}

TEST(OperandScanner, WordsAreTakenWhole) {
  std::string longWord(300, 'p');
  EXPECT_EQ(scan(" " + longWord + " x\n", "ww"), longWord + " x");
}

TEST(OperandScanner, AScannerForANonMatchingLineReadsNothing) {
  OperandScanner none;
  int32_t value = 7;
  std::string word = "kept";
  EXPECT_FALSE(none.hex(value));
  EXPECT_FALSE(none.word(word));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(word, "kept");
}

}  // namespace
