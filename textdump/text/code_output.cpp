#include "text/code_output.h"

#include "io/reports.h"
#include "rom/byte_marker.h"

namespace {

// Two-byte codes that reach the listing as the Shift_JIS character itself.
bool passesRaw(uint16_t code) {
  return code >= 0x8140 && code <= 0xA03F;
}

bool writeTableText(TextEnv& env, uint16_t code) {
  std::string_view text = env.table.text(code);
  if (text.empty()) return false;
  env.io.outText.put(text);
  return true;
}

void writeOneByteMissing(TextEnv& env, uint8_t code) {
  // The byte has just been read, so it stands one below the read position.
  reportMissingOneByteCode(env.io.console, code,
                           static_cast<uint32_t>(env.rom.currentAddress()) - 1U);
  env.io.fail();
  writeByteMarker(env.io.outText, code);
}

void writeTwoBytesMissing(TextEnv& env, uint16_t code) {
  uint8_t lead = static_cast<uint8_t>(code >> 8);
  uint8_t trail = static_cast<uint8_t>(code & 0xFF);
  if (passesRaw(code)) {
    env.io.outText.put(static_cast<char>(lead));
    env.io.outText.put(static_cast<char>(trail));
    return;
  }
  reportMissingTwoByteCode(env.io.console, code);
  env.io.fail();
  writeByteMarker(env.io.outText, lead);
  writeByteMarker(env.io.outText, trail);
}

}  // namespace

void writeControlCode(TextEnv& env, uint8_t code) {
  if (writeTableText(env, code)) return;
  reportMissingControlCode(env.io.console, code);
  env.io.fail();
  env.io.outText.put("<CODE ");
  env.io.outText.hex(code, 2);
  env.io.outText.put('>');
}

void writeCode(TextEnv& env, uint16_t code, bool twoBytes) {
  if (writeTableText(env, code)) return;
  if (twoBytes) {
    writeTwoBytesMissing(env, code);
  } else {
    writeOneByteMissing(env, static_cast<uint8_t>(code));
  }
}
