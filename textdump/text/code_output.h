// Writes one character code to the output text: its table text, the raw Shift_JIS bytes,
// or a marker with a console report for a code the table lacks.
#pragma once

#include <cstdint>
#include <cstring>

#include "text/text_env.h"

// Writes the table's text for code; false when it has none. Inline, and the slot copied
// whole with one test for space: a listing writes millions of these.
inline bool writeTableText(TextEnv& env, uint16_t code) {
  std::string_view text = env.table.text(code);
  if (text.empty()) return false;
  Sink& out = env.io.outText;
  char* at = out.reserve(CharTable::kSlotSize);
  std::memcpy(at, text.data(), CharTable::kSlotSize);
  out.commit(at + text.size());
  return true;
}

// Two-byte codes that reach the listing as the Shift_JIS character itself.
inline bool passesRaw(uint16_t code) {
  return code >= 0x8140 && code <= 0xA03F;
}

// The codes the table lacks, but for those passed raw; a one-byte code is reported at the
// byte before the read position.
void writeMissingControlCode(TextEnv& env, uint8_t code);
void writeMissingCode(TextEnv& env, uint16_t code, bool twoBytes);

// A control code of a terminated text (0x00, 0x01, 0x09, 0x0A, 0x0D).
inline void writeControlCode(TextEnv& env, uint8_t code) {
  if (!writeTableText(env, code)) writeMissingControlCode(env, code);
}
// Writes a code that needs no report (in the table, or passed raw); false for any other,
// which writes nothing.
inline bool writeKnownCode(TextEnv& env, uint16_t code, bool twoBytes) {
  if (writeTableText(env, code)) return true;
  if (!twoBytes || !passesRaw(code)) return false;
  env.io.outText.put(static_cast<char>(code >> 8));
  env.io.outText.put(static_cast<char>(code & 0xFF));
  return true;
}
// Any other code; twoBytes tells a two-byte code (lead*256+trail) from a one-byte one.
inline void writeCode(TextEnv& env, uint16_t code, bool twoBytes) {
  if (!writeKnownCode(env, code, twoBytes)) writeMissingCode(env, code, twoBytes);
}
