/*
 * Feeds small hand-built images to the text detector and checks the ranges it finds, whether each
 * start is exact or a guess, and which texts hold up with no pointer. An image is a string passed
 * through bytes() to detectTexts, and the TextMap that comes back is then queried; the last test
 * calls terminatedEnd directly. Image literals with zeros inside need the s suffix, since a
 * conversion from a plain literal would stop at the first zero.
 */
#include "scan/text_detector.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// Bytes such as 0x02 to 0x08 stay unnamed and so serve as junk. With a single two-byte code named,
// the detector also lets unnamed Shift_JIS codes pass raw.
CharTable letters() {
  CharTable table;
  for (char c = 'A'; c <= 'Z'; ++c) table.set(static_cast<uint8_t>(c), std::string(1, c));
  table.set(0x0A, "<BR>");
  table.set(0x8149, "!");
  return table;
}

// The span borrows the string's bytes, so the string must outlive it.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct Expected {
  uint32_t start, end;
  bool exact;
};

TEST(TextDetector, FindsTextsAndWhereTheyStart) {
  CharTable table = letters();
  struct Case {
    const char* what;
    std::string image;
    std::vector<Expected> texts;
  };
  // A start is exact after six clean codes: GHI follows ABCDEF and is exact, DEF follows ABC and
  // is a guess. In a split literal, the break keeps the C from joining the hex escape.
  const Case cases[] = {
      {"texts one after another", "ABCDEF\0GHI\0"s, {{0, 7, true}, {7, 11, true}}},
      {"a text after a short one is a guess", "ABC\0DEF\0"s, {{0, 4, true}, {4, 8, false}}},
      {"zeros between texts", "\0\0ABC\0\0\0DEF\0"s, {{2, 6, true}, {8, 12, true}}},
      {"a raw two-byte code, a named one and a control code",
       "\x82\xA0\x81\x49\nA\0"s,
       {{0, 7, true}}},
      {"a text behind bytes that are not text: its start is a guess",
       "\x02\x03\x04\x05\x06\x07\x08QRS\0"s,
       {{7, 11, false}}},
      {"one unknown code in four is still a text",
       "AB\x02"
       "C\0"s,
       {{0, 5, true}}},
      {"a text after an unknown byte and one zero is a guess", "\x02\0ABC\0"s, {{2, 6, false}}},
      {"a lead byte takes the zero after it: no terminator, no text", "AB\x81\0"s, {}},
      {"only zeros", std::string(64, '\0'), {}},
      {"shorter than the least length, and what follows it", "AB\0CDE\0"s, {{3, 7, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextMap map = detectTexts(bytes(c.image), table, {});
    // Stops the test on a mismatch, as the loop below indexes both lists.
    ASSERT_EQ(map.texts().size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(map.texts()[i].start, c.texts[i].start);
      EXPECT_EQ(map.texts()[i].end, c.texts[i].end);
      EXPECT_EQ(map.texts()[i].exactStart, c.texts[i].exact);
      EXPECT_EQ(map.startsText(c.texts[i].start), c.texts[i].exact);
      EXPECT_TRUE(map.mayStart(c.texts[i].start));
    }
  }
}

// The junk at 7 to 13 fails to decode, so the second text is cut back to its clean tail, 14 to 17.
TEST(TextDetector, APointerMayNameAnyByteOfATextWhoseStartIsAGuess) {
  CharTable table = letters();
  std::string image = "ABCDEF\0\x02\x03\x04\x05\x06\x07\x08XYZ\0"s;
  TextMap map = detectTexts(bytes(image), table, {});
  EXPECT_TRUE(map.mayStart(0));
  EXPECT_TRUE(map.mayStart(1));  // the first text of the image may follow bytes of code
  EXPECT_TRUE(map.mayStart(15));
  EXPECT_TRUE(map.mayStart(16));
  EXPECT_FALSE(map.mayStart(17));  // the terminator
  EXPECT_EQ(map.textHolding(5)->start, 0u);
  EXPECT_EQ(map.textHolding(6)->start, 0u);
  EXPECT_EQ(map.textHolding(8), nullptr);
  std::string block = "ABCDEF\0GHI\0"s;
  TextMap blockMap = detectTexts(bytes(block), table, {});
  EXPECT_TRUE(blockMap.mayStart(7));
  EXPECT_FALSE(blockMap.mayStart(8));  // inside a text that follows a text
}

TEST(TextDetector, TheRangeLimitsWhereTextsLie) {
  CharTable table = letters();
  std::string image = "ABC\0DEF\0GHI\0"s;
  // Least length 1, range [4, 8): the end must take in the terminator at 7.
  TextMap map = detectTexts(bytes(image), table, {1, 4, 8});
  ASSERT_EQ(map.texts().size(), 1u);
  EXPECT_EQ(map.texts()[0].start, 4u);
}

TEST(TextDetector, ATextStandsAloneInABlockBetweenZerosOrWhenLong) {
  CharTable table = letters();
  struct Case {
    const char* what;
    std::string image;
    size_t index;
    int32_t minLength;
    bool alone;
  };
  // The block passes with five texts of six codes, 30 in all; the island needs four zeros on each
  // side, its terminator included.
  const Case cases[] = {
      {"in a block", "\x02\x03\x04\x05\x06\x07\x08\0ABCDEF\0GHIJKL\0MNOPQR\0STUVWX\0YZABCD\0"s, 1,
       3, true},
      {"in a chain of three, as the addresses of 68000 code make",
       "\x02\x03\x04\x05\x06\x07\x08\0ABCDEF\0GHIJKL\0MNOPQR\0\x02"s, 1, 3, false},
      {"in a block of runs as short as those of code",
       "\x02\x03\x04\x05\x06\x07\x08\0ABC\0DEF\0GHI\0"s, 1, 3, false},
      {"two texts are no block", "\x02\x03\x04\x05\x06\x07\x08\0ABC\0DEF\0\x02"s, 1, 3, false},
      {"an island of zeros", std::string(8, '\0') + "LV\0\0\0\0"s, 0, 2, true},
      {"a short run among other bytes", "\x02\x03\x04\x05\0\0AB\0\x02\x03"s, 0, 2, false},
      {"long enough alone", "\x02\x03\x04\x05\0\0ABCDEFGHIJKLMNOPQ\0\x02"s, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextMap map = detectTexts(bytes(c.image), table, {c.minLength});
    ASSERT_GT(map.texts().size(), c.index);
    EXPECT_EQ(map.standsAlone(c.index, bytes(c.image), c.minLength), c.alone);
  }
}

// From 0 the walk steps 1, 4, 5, 7, 8: zeros taken as parameters or a trail byte end nothing.
TEST(TextDetector, TerminatedEndReadsAsTheExtractionDoes) {
  std::string image = "A\x01\0\0B\x81\0C\0"s;
  EXPECT_EQ(terminatedEnd(bytes(image), 0), 9u);
  EXPECT_EQ(terminatedEnd(bytes(image), 8), 9u);
  EXPECT_EQ(terminatedEnd(bytes("AB"s), 0), 2u);
}

}  // namespace
