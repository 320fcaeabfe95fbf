#include "map/text_like.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::span<const uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

CharTable tableOfAB() {
  CharTable table;
  table.set(0x41, "A");
  table.set(0x42, "B");
  table.set(0x00, "<END>");
  return table;
}

// Two texts between zeros in each of three banks, one too short to stand alone; found
// alike by a pool and without one.
TEST(TextLike, TextsThatStandAloneAreFoundInEveryBankWithOrWithoutAPool) {
  CharTable table = tableOfAB();
  std::string image(0x30000, '\0');
  std::vector<ByteRange> expected;
  for (int32_t bank = 0; bank < 3; ++bank) {
    int32_t at = bank * 0x10000 + 0x100;
    image.replace(static_cast<size_t>(at), 5, std::string("ABBA\0", 5));
    image.replace(static_cast<size_t>(at) + 0x40, 3, std::string("AB\0", 3));
    expected.push_back({at, at + 5});
  }
  WorkPool pool(3);
  EXPECT_EQ(findTextLike(bytesOf(image), table), expected);
  EXPECT_EQ(findTextLike(bytesOf(image), table, &pool), expected);
}

// Given the bytes the run covered, only the stretches between them are looked through.
TEST(TextLike, BytesThatAreCoveredAreNotLookedThrough) {
  CharTable table = tableOfAB();
  std::string image(0x100, '\0');
  image.replace(0x10, 5, std::string("ABBA\0", 5));
  image.replace(0x40, 5, std::string("ABBA\0", 5));
  std::vector<uint8_t> covered(image.size(), 0);
  std::fill(covered.begin() + 0x40, covered.begin() + 0x45, uint8_t{1});
  std::vector<ByteRange> both{{0x10, 0x15}, {0x40, 0x45}};
  std::vector<ByteRange> uncovered{{0x10, 0x15}};
  EXPECT_EQ(findTextLike(bytesOf(image), table), both);
  EXPECT_EQ(findTextLike(bytesOf(image), table, nullptr, covered.data()), uncovered);
}

}  // namespace
