#include "map/text_like.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<ByteRange> find(const std::string& bytes) {
  CharTable table;
  table.set(0x41, "A");
  table.set(0x42, "B");
  table.set(0x8840, "X");  // a two-byte code outside the raw range
  std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return findTextLike(image, table);
}

TEST(TextLike, RunsOfKnownCodesClosedByAZeroAreFound) {
  struct Case {
    std::string bytes;
    std::vector<ByteRange> found;
  };
  const std::vector<Case> cases = {
      {std::string("ABA\0", 4), {{0, 4}}},
      {std::string("AB\0", 3), {}},  // too short
      {std::string("ABAB", 4), {}},  // never closed
      {std::string("\x01"
                   "ABA\0",
                   5),
       {{1, 5}}},  // an unknown byte starts afresh
      {std::string("A\x88\x40"
                   "B\0",
                   5),
       {{0, 5}}},  // a two-byte code is one code
      {std::string("\x82\xA0\x82\xA2"
                   "A\0",
                   6),
       {{0, 6}}},  // raw Shift_JIS passes
      {std::string("ABA\0\0BAB\0", 9), {{0, 4}, {5, 9}}},
      {std::string("AB\x88", 3), {}},  // a lead byte at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(find(c.bytes), c.found);
  }
}

}  // namespace
