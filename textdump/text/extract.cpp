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
  char* at = storeText(out.room(96), "\n\n\n//[");
  at = Sink::storeHex(at, static_cast<uint32_t>(start), 6);
  *at++ = '-';
  at = Sink::storeHex(at, static_cast<uint32_t>(env.rom.currentAddress()), 6);
  at = storeText(at, "]\n////////////////////////////////////////////////");
  out.commit(at);
}

// What the codes of a text become: written to the output text, or nothing at all, for
// a run that only needs to know where each text ends. The read position moves the same.
struct Written {
  TextEnv& env;
  void control(uint8_t code) { writeControlCode(env, code); }
  void code(uint16_t code, bool twoBytes) { writeCode(env, code, twoBytes); }
  void parameters(int count) { env.rom.dumpBytes(count); }
  void lineEnd() { env.io.outText.put('\n'); }
  void footer(int32_t start) { writeFooter(env, start); }
};

struct Unwritten {
  TextEnv& env;
  void control(uint8_t) {}
  void code(uint16_t, bool) {}
  // A failed read does not move on, so stopping at the first is the same.
  void parameters(int count) { env.rom.readBytes(count); }
  void lineEnd() {}
  void footer(int32_t) {}
};

// Handles one byte of a terminated text; false once the text is over, at its 0x00 or at
// a read that failed (the code of a failed read is dropped, so the text cannot run on).
template <class Out>
bool takeTerminatedCode(TextEnv& env, Out& out, uint8_t byte) {
  switch (byte) {
    case 0x00:
      out.control(byte);
      out.lineEnd();
      return false;
    case 0x01:
      out.control(byte);
      out.parameters(2);
      out.lineEnd();
      return true;
    case 0x09:
    case 0x0A:
      out.control(byte);
      out.lineEnd();
      return true;
    case 0x0D:
      out.control(byte);
      return true;
    default:
      break;
  }
  if (!isLeadByte(byte)) {
    out.code(byte, false);
    return true;
  }
  uint8_t trail;
  if (!env.rom.tryRead(trail)) return false;
  out.code(static_cast<uint16_t>(byte << 8 | trail), true);
  return true;
}

template <class Out>
void terminated(TextEnv& env, Out out) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  uint8_t byte;
  while (env.rom.tryRead(byte) && takeTerminatedCode(env, out, byte)) {
  }
  out.footer(start);
}

template <class Out>
void fixed(TextEnv& env, Out out) {
  int32_t start = env.rom.currentAddress();
  resetCodeSettings(env);
  // A failed read still counts as a byte (0xFF), so the text always ends.
  for (int count = 0; count < kFixedLength;) {
    uint8_t byte = env.rom.readBytes(1);
    ++count;
    if (isLeadByte(byte)) {
      uint8_t trail = env.rom.readBytes(1);
      ++count;
      out.code(static_cast<uint16_t>(byte << 8 | trail), true);
    } else {
      out.code(byte, false);
    }
  }
  out.footer(start);
}

}  // namespace

void extractTerminated(TextEnv& env) {
  terminated(env, Written{env});
}

void extractFixed(TextEnv& env) {
  fixed(env, Written{env});
}

void skipTerminated(TextEnv& env) {
  terminated(env, Unwritten{env});
}

void skipFixed(TextEnv& env) {
  fixed(env, Unwritten{env});
}
