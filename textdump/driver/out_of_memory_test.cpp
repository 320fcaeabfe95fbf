// A run that runs out of memory says so, keeps what it has written and exits with -1.
// Memory runs out here on demand: once armed, every allocation whose size lies in a
// window fails (the big arrays of start-up), or the n-th allocation of 64 KiB or more
// (one made while the script goes on).
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "testing/script_rig.h"

namespace {

size_t failFrom = 0;  // a window [failFrom, failBelow); empty while failFrom >= failBelow
size_t failBelow = 0;
constexpr size_t kLarge = 1 << 16;
// Counted on every thread: a long script's chunks take their memory on the pool.
std::atomic<size_t> largeCount{0};  // allocations of kLarge bytes or more so far
size_t failLargeAt = 0;             // the one of them that fails; 0: none

void* allocate(size_t size) {
  if (size >= failFrom && size < failBelow) throw std::bad_alloc();
  if (size >= kLarge && ++largeCount == failLargeAt) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// Disarms the window when the test ends, whatever way it ends.
struct FailingAllocations {
  FailingAllocations(size_t from, size_t below) {
    failFrom = from;
    failBelow = below;
  }
  ~FailingAllocations() { failFrom = failBelow = failLargeAt = 0; }
};

}  // namespace

void* operator new(size_t size) {
  return allocate(size);
}
void* operator new[](size_t size) {
  return allocate(size);
}
// The forms that do not throw (std::stable_sort asks for its buffer so) come from the
// same heap, so that the replaced deletes free what they made.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
  std::free(block);
}

namespace {

using OutOfMemoryTest = ScriptTest;

TEST_F(OutOfMemoryTest, AtStartUp) {
  write("script.txt", "OUT_TEXT out.txt\nPRINT never\n");
  Outcome outcome;
  {
    FailingAllocations big(1 << 20, SIZE_MAX);  // the image window and the table
    outcome = runArgs({"DUMP_TEXT", "script.txt"});
  }
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "ERROR - out of memory\n");
  EXPECT_EQ(outcome.charsRead, 1);
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

// The script goes on after a dump has finished and runs out of memory: the listing of
// that dump must reach its file all the same. Runs of the script up to the dump and of the
// whole script count the large allocations each makes; one halfway between the two
// counts, while the pointer lines after the dump store their labels, fails.
TEST_F(OutOfMemoryTest, InTheMiddleOfABigScriptKeepsTheFinishedListing) {
  write("game.bin", std::string("AB\0", 3));
  write("table.tbl", "41=A\n42=B\n00=[END]\n");
  std::string upToTheDump =
      "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\nRAW 10 0 a\nDUMP x\n";
  std::string script = upToTheDump;
  for (int line = 0; line < 20000; ++line) {
    script += "RAW 10 0 label_" + std::to_string(line) + std::string(30, 'x') + "\n";
  }
  script += "DUMP never\n";
  write("before.txt", upToTheDump);
  write("script.txt", script);
  largeCount = 0;
  ASSERT_EQ(runArgs({"DUMP_TEXT", "before.txt"}).status, 0);
  size_t upToTheDumpCount = largeCount;
  largeCount = 0;
  ASSERT_EQ(runArgs({"DUMP_TEXT", "script.txt"}).status, 0);
  size_t wholeCount = largeCount;
  ASSERT_GT(wholeCount, upToTheDumpCount + 4) << "the lines after the dump allocate";
  Outcome outcome;
  {
    FailingAllocations halfway(0, 0);
    failLargeAt = (upToTheDumpCount + wholeCount) / 2;
    largeCount = 0;
    outcome = runArgs({"DUMP_TEXT", "script.txt"});
  }
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "ERROR - out of memory\n");
  EXPECT_EQ(outcome.charsRead, 1);
  EXPECT_EQ(outcome.out, "\n// END FILE x\n" + std::string(47, '/') + "\n\n");
  std::string listing = read("out.txt");
  EXPECT_NE(listing.find("AB[END]"), std::string::npos) << listing;
  EXPECT_NE(listing.find("// END FILE x"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("never"), std::string::npos) << listing;
}

// Memory runs out as the map's page is drawn, while the listing is closing on a helper
// thread: the listing is put in place whole all the same, and no map appears.
TEST_F(OutOfMemoryTest, WhileTheMapIsDrawnKeepsTheListingAndWritesNoMap) {
  writeTwoTextGame();
  write("script.txt",
        "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\nBASE_SET FFFFFFFF 4 4\n"
        "RAW 100 1200 P1\nRAW 104 1210 P2\nDUMP x\n");
  ASSERT_EQ(runArgs({"DUMP_TEXT", "script.txt"}).status, 0);
  std::string listing = read("out.txt");
  std::filesystem::remove("out.txt");
  Outcome outcome;
  {
    // The page is made in a string of 1 MiB room; nothing else takes that size.
    FailingAllocations page((1 << 20) + 1, (1 << 20) + 2);
    outcome = runArgs({"--map", "map.html", "DUMP_TEXT", "script.txt"});
  }
  EXPECT_EQ(outcome.status, -1);
  EXPECT_EQ(outcome.err, "ERROR - out of memory\n");
  EXPECT_EQ(read("out.txt"), listing);
  EXPECT_FALSE(std::filesystem::exists("map.html"));
  EXPECT_FALSE(std::filesystem::exists("map.html.part"));
}

}  // namespace
