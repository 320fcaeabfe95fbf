/*
 * Checks what one code leaves in the output text, on the console and in the exit status. Each case
 * sets up a table, writes codes through the inline writers, and compares the captured text, which
 * covers the table, raw and missing paths.
 */
#include "text/code_output.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/text_rig.h"

namespace {

// Every code is written as if its byte had just been read at 0x10.
struct CodeRig : TextRig {
  // Seeking to 0x10 and reading one byte leaves the position at 0x11. A one-byte report subtracts
  // one again, hence the [000010] in the expected console text.
  CodeRig() {
    rom.loadBytes(std::string(0x20, '\0'));
    rom.seek(0x10);
    rom.readBytes(1);
    settings.codeSet = kPlainCodes;
  }
};

TEST(CodeOutput, CodesWithoutTableTextAreRawOrMarkedAndReported) {
  // The raw range is tested at both ends: 0x8140 and 0xA03F pass as they are, while 0x813F and
  // 0xA040, one step outside, are marked and reported.
  struct Case {
    uint16_t code;
    bool twoBytes;
    std::string out;
    std::string console;
  } cases[] = {
      {0x889F, true, "\x88\x9F", ""},
      {0x8140, true, "\x81\x40", ""},
      {0x9FFC, true, "\x9F\xFC", ""},
      {0xA03F, true, "\xA0\x3F", ""},
      {0x813F, true, "<$81><$3F>", "\nSJIS code = 813F"},
      {0x8100, true, "<$81><$00>", "\nSJIS code = 8100"},
      {0x8040, true, "<$80><$40>", "\nSJIS code = 8040"},
      {0xA040, true, "<$A0><$40>", "\nSJIS code = A040"},
      {0xE040, true, "<$E0><$40>", "\nSJIS code = E040"},
      {0xFFFF, true, "<$FF><$FF>", "\nSJIS code = FFFF"},
      {0xB1, false, "<$B1>", "\nJIS98 code = B1 [000010]"},
      {0x00, false, "<$00>", "\nJIS98 code = 00 [000010]"},
      {0x41, false, "<$41>", "\nJIS98 code = 41 [000010]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.code);
    CodeRig rig;
    // An entry for another code, which must not be picked up for 0x41, its own lead byte.
    rig.table.set(0x4142, "not this one");
    writeCode(rig.env, c.code, c.twoBytes);
    EXPECT_EQ(rig.output(), c.out) << std::hex << c.code;
    EXPECT_EQ(rig.consoleText(), c.console) << std::hex << c.code;
    EXPECT_EQ(rig.io.exitStatus, c.console.empty() ? 0 : -1) << std::hex << c.code;
  }
}

TEST(CodeOutput, ATableTextIsWrittenAsItStands) {
  const uint16_t codes[] = {0x41, 0x889F, 0x8140, 0xE040, 0xFFFF, 0x00};
  for (uint16_t code : codes) {
    SCOPED_TRACE(testing::Message() << std::hex << code);
    CodeRig rig;
    // The percent signs would change if the text were used as a format string.
    rig.table.set(code, "%s<%d>");
    writeCode(rig.env, code, code > 0xFF);
    EXPECT_EQ(rig.output(), "%s<%d>") << std::hex << code;
    EXPECT_EQ(rig.consoleText(), "");
    EXPECT_EQ(rig.io.exitStatus, 0);
  }
}

TEST(CodeOutput, ControlCodesUseTheirTextOrAMarkedCode) {
  CodeRig rig;
  rig.table.set(0x0A, "[LF]");
  rig.table.set(0x0D, "");  // an empty text is no entry
  // 0x0A has a text; 0x00 was never set and 0x0D was set to nothing, so both take the missing
  // path.
  for (uint8_t code : {0x0A, 0x00, 0x0D}) writeControlCode(rig.env, code);
  EXPECT_EQ(rig.output(), "[LF]<CODE 00><CODE 0D>");
  EXPECT_EQ(rig.consoleText(), "\nCODE = 00\nCODE = 0D");
  EXPECT_EQ(rig.io.exitStatus, -1);
}

}  // namespace
