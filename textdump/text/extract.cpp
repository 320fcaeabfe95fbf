#include "text/extract.h"

#include "text/code_output.h"

namespace {

constexpr int kFixedLength = 32;

void resetCodeSettings(TextEnv& env) {
  env.settings.codeSet = kPlainCodes;
  env.settings.byteOrder = kMsb;
}

// "\n\n" closes the text; then the footer: the address range and the separator line.
void writeFooter(TextEnv& env, int32_t start) {
  Sink& out = env.io.outText;
  out.put("\n\n\n//[");
  out.hex(static_cast<uint32_t>(start), 6);
  out.put('-');
  out.hex(static_cast<uint32_t>(env.rom.currentAddress()), 6);
  out.put("]\n////////////////////////////////////////////////");
}

// Handles one byte of a terminated text; false once the text is over, at its 0x00 or at
// a read that failed (the code of a failed read is dropped, so the text cannot run on).
bool takeTerminatedCode(TextEnv& env, uint8_t byte) {
  switch (byte) {
    case 0x00:
      writeControlCode(env, byte);
      env.io.outText.put('\n');
      return false;
    case 0x01:
      writeControlCode(env, byte);
      env.rom.dumpBytes(2);
      env.io.outText.put('\n');
      return true;
    case 0x09:
    case 0x0A:
      writeControlCode(env, byte);
      env.io.outText.put('\n');
      return true;
    case 0x0D:
      writeControlCode(env, byte);
      return true;
    default:
      break;
  }
  if (!isLeadByte(byte)) {
    writeCode(env, byte, false);
    return true;
  }
  uint8_t trail;
  if (!env.rom.tryRead(trail)) return false;
  writeCode(env, static_cast<uint16_t>(byte << 8 | trail), true);
  return true;
}

}  // namespace

void extractTerminated(TextEnv& env) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  uint8_t byte;
  while (env.rom.tryRead(byte) && takeTerminatedCode(env, byte)) {
  }
  writeFooter(env, start);
}

void extractFixed(TextEnv& env) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  // A failed read still counts as a byte (0xFF), so the text always ends.
  for (int count = 0; count < kFixedLength;) {
    uint8_t byte = env.rom.readBytes(1);
    ++count;
    if (isLeadByte(byte)) {
      uint8_t trail = env.rom.readBytes(1);
      ++count;
      writeCode(env, static_cast<uint16_t>(byte << 8 | trail), true);
    } else {
      writeCode(env, byte, false);
    }
  }
  writeFooter(env, start);
}
