/*
 * Runs the two writing extractions over small in-memory images and compares the text written, the
 * console reports, the final read position and the exit status. A test builds an ExtractRig from
 * an image and a start address, adds table entries where its case needs them, calls the extraction
 * and checks the rig. The rig's own table entries are the letters A to Z, so other codes take the
 * missing-code path unless a test sets them.
 */
#include "text/extract.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/text_rig.h"

using namespace std::string_literals;

namespace {

const std::string kSlashes(48, '/');

// Holds just the last of the three line breaks writeFooter puts before the address range; the two
// that close the text stay visible in the expected strings. A third one there is the line end
// after 0x00.
std::string footer(const char* range) {
  return "\n//["s + range + "]\n" + kSlashes;
}

struct ExtractRig : TextRig {
  ExtractRig(const std::string& image, int32_t start = 0) {
    rom.loadBytes(image);
    rom.seek(start);
    for (char c = 'A'; c <= 'Z'; ++c) table.set(static_cast<uint8_t>(c), std::string(1, c));
    // The PC-98 settings a dump command may have left must not survive into a text.
    settings.codeSet = kJis98;
    settings.byteOrder = kLsb;
  }
};

struct Case {
  std::string image;
  std::string out;
  std::string console;
  int32_t end;
};

void expectText(ExtractRig& rig, const Case& c) {
  EXPECT_EQ(rig.output(), c.out);
  EXPECT_EQ(rig.consoleText(), c.console);
  EXPECT_EQ(rig.rom.currentAddress(), c.end);
  // Expects -1 exactly when something was reported. A failed read sets -1 with an empty console,
  // so tests with failing reads compare the fields themselves.
  EXPECT_EQ(rig.io.exitStatus, c.console.empty() ? 0 : -1);
  EXPECT_EQ(rig.settings.codeSet, kPlainCodes);
  EXPECT_EQ(rig.settings.byteOrder, kMsb);
}

TEST(ExtractTerminated, ControlCodesAndTheTerminator) {
  // A zero byte ends the text only where a new code starts. In 01 00 00 00 the two middle zeros
  // are parameters, and in 88 9F 81 00 00 the first zero is the trail of 0x81, so the fifth byte
  // is the terminator.
  const Case cases[] = {
      {"AB\0"s, "AB{00}\n\n\n" + footer("000000-000003"), "", 3},
      {"\r\n\0"s, "{0D}{0A}\n{00}\n\n\n" + footer("000000-000003"), "", 3},
      {"\rA\0"s, "{0D}A{00}\n\n\n" + footer("000000-000003"), "", 3},
      {"\tA\0"s, "{09}\nA{00}\n\n\n" + footer("000000-000003"), "", 3},
      {"\x01\x12\x34\0"s, "{01}<$12><$34>\n{00}\n\n\n" + footer("000000-000004"), "", 4},
      {"\x01\0\0\0"s, "{01}<$00><$00>\n{00}\n\n\n" + footer("000000-000004"), "", 4},
      {"\x88\x9F\x81\0\0"s, "\x88\x9F<$81><$00>{00}\n\n\n" + footer("000000-000005"),
       "\nSJIS code = 8100", 5},
      {"A\x02\0"s, "A<$02>{00}\n\n\n" + footer("000000-000003"), "\nJIS98 code = 02 [000001]", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.image));
    ExtractRig rig(c.image);
    for (uint8_t code : {0x00, 0x01, 0x09, 0x0A, 0x0D}) {
      // One digit after the "0" is enough because these codes are all below 0x10.
      rig.table.set(code, "{0" + std::string(1, "0123456789ABCDEF"[code]) + "}");
    }
    extractTerminated(rig.env);
    expectText(rig, c);
  }
}

TEST(ExtractTerminated, AMissingTerminatorTextIsMarkedAndTheFooterFollows) {
  ExtractRig rig("QQQ\0"s, 1);
  extractTerminated(rig.env);
  expectText(rig, {"", "QQ<CODE 00>\n\n\n" + footer("000001-000004"), "\nCODE = 00", 4});
}

TEST(ExtractTerminated, AFailedReadEndsTheTextThere) {
  // These literals have no s suffix, so their closing NUL is not part of the image and no
  // terminator is found. After 01 12 the second parameter shows as FF, and the next read ends the
  // text.
  struct FailCase {
    Case c;
    int32_t start;
  } cases[] = {
      {{"AB", "AB\n\n" + footer("000000-000002"), "", 2}, 0},
      {{"A\x81", "A\n\n" + footer("000000-000002"), "", 2}, 0},
      {{"A\x01\x12", "A<CODE 01><$12><$FF>\n\n\n" + footer("000000-000003"), "\nCODE = 01", 3}, 0},
      {{"AB", "\n\n" + footer("000100-000100"), "", 0x100}, 0x100},
      {{"AB", "\n\n" + footer("FFFFFFFF-FFFFFFFF"), "", -1}, -1},
  };
  for (const FailCase& f : cases) {
    SCOPED_TRACE(testing::PrintToString(f.c.image));
    ExtractRig rig(f.c.image, f.start);
    extractTerminated(rig.env);
    EXPECT_EQ(rig.output(), f.c.out);
    EXPECT_EQ(rig.consoleText(), f.c.console);
    EXPECT_EQ(rig.rom.currentAddress(), f.c.end);
    EXPECT_EQ(rig.io.exitStatus, -1);
  }
}

TEST(ExtractTerminated, AddressesHaveAtLeastSixDigits) {
  std::string image(0x1240, 'A');
  // From 0x1234 to 0x123E there are 11 letters; the terminator at 0x123F puts the end at 0x1240.
  image[0x123F] = '\0';
  ExtractRig rig(image, 0x1234);
  rig.table.set(0, "/");
  extractTerminated(rig.env);
  EXPECT_EQ(rig.output(), "AAAAAAAAAAA/\n\n\n" + footer("001234-001240"));
}

TEST(ExtractFixed, ThirtyTwoCountedBytesWithoutControlCodes) {
  const std::string a31(31, 'A');
  // In the second case the 32nd byte is the lead 0x82, so its trail is taken too and the end is
  // 33, before the B.
  const Case cases[] = {
      {std::string(40, 'A'), std::string(32, 'A') + "\n\n" + footer("000000-000020"), "", 32},
      {a31 + "\x82\xA0" + "B", a31 + "\x82\xA0\n\n" + footer("000000-000021"), "", 33},
      {"\x88\x9F" + std::string(30, 'A'),
       "\x88\x9F" + std::string(30, 'A') + "\n\n" + footer("000000-000020"), "", 32},
      {"\0\x01\t\n\r"s + std::string(27, 'A') + "\0"s,
       "<$00><$01><$09><$0A><$0D>" + std::string(27, 'A') + "\n\n" + footer("000000-000020"),
       "\nJIS98 code = 00 [000000]\nJIS98 code = 01 [000001]\nJIS98 code = 09 [000002]"
       "\nJIS98 code = 0A [000003]\nJIS98 code = 0D [000004]",
       32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.image));
    ExtractRig rig(c.image);
    extractFixed(rig.env);
    expectText(rig, c);
  }
}

TEST(ExtractFixed, FailedReadsCountAsFFAndTheTextStillEnds) {
  ExtractRig rig("A\x81");
  rig.table.set(0xFFFF, "~");
  extractFixed(rig.env);
  // 0x81FF passes raw; the 30 failed reads pair up as 15 codes 0xFFFF.
  EXPECT_EQ(rig.output(), "A\x81\xFF" + std::string(15, '~') + "\n\n" + footer("000000-000002"));
  EXPECT_EQ(rig.consoleText(), "");
  EXPECT_EQ(rig.io.exitStatus, -1);

  ExtractRig bare("", 5);
  extractFixed(bare.env);
  std::string marks, reports;
  // All 32 counted reads fail and pair up as 16 codes 0xFFFF, without moving the position from 5.
  for (int i = 0; i < 16; ++i) {
    marks += "<$FF><$FF>";
    reports += "\nSJIS code = FFFF";
  }
  EXPECT_EQ(bare.output(), marks + "\n\n" + footer("000005-000005"));
  EXPECT_EQ(bare.consoleText(), reports);
}

}  // namespace
