#include "text/code_output.h"

#include "io/reports.h"
#include "rom/byte_marker.h"

namespace {

// What follows a report just written: the exit status, and what --explain and CHECK add.
void noteReport(Channels& io, CodeReport kind) {
  io.fail();
  ++io.missingCodes;
  if (io.explain) reportPlace(io.console, io.place.textAddress, io.place.label);
  if (io.tally != nullptr) io.tally->note(kind, io.place);
}

void writeOneByteMissing(TextEnv& env, uint8_t code) {
  // The byte has just been read, so it stands one below the read position.
  reportMissingOneByteCode(env.io.console, code,
                           static_cast<uint32_t>(env.rom.currentAddress()) - 1U);
  noteReport(env.io, CodeReport::kOneByte);
  writeByteMarker(env.io.outText, code);
}

void writeTwoBytesMissing(TextEnv& env, uint16_t code) {
  reportMissingTwoByteCode(env.io.console, code);
  noteReport(env.io, CodeReport::kTwoByte);
  writeByteMarker(env.io.outText, static_cast<uint8_t>(code >> 8));
  writeByteMarker(env.io.outText, static_cast<uint8_t>(code & 0xFF));
}

}  // namespace

void writeMissingControlCode(TextEnv& env, uint8_t code) {
  reportMissingControlCode(env.io.console, code);
  noteReport(env.io, CodeReport::kControl);
  env.io.outText.put("<CODE ");
  env.io.outText.hex(code, 2);
  env.io.outText.put('>');
}

void writeMissingCode(TextEnv& env, uint16_t code, bool twoBytes) {
  if (twoBytes) {
    writeTwoBytesMissing(env, code);
  } else {
    // The cast drops the high byte, so a one-byte code must be at most 0xFF.
    writeOneByteMissing(env, static_cast<uint8_t>(code));
  }
}
