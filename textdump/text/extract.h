// Decodes one text from the read position to the output text and closes it with its
// address footer, leaving the read position just past the text.
#pragma once

#include "text/text_env.h"

// A text ended by 0x00, with the control codes 0x01 (two parameter bytes), 0x09, 0x0A, 0x0D.
void extractTerminated(TextEnv& env);
// A text of 32 counted bytes (33 when the 32nd is a lead byte); no control codes.
void extractFixed(TextEnv& env);
// The same reads, leaving the read position and the code settings as the two above do,
// with nothing written and nothing reported.
void skipTerminated(TextEnv& env);
void skipFixed(TextEnv& env);

// Lead bytes of two-byte codes: 0x80 to 0x9F and 0xE0 to 0xFF.
constexpr bool isLeadByte(uint8_t b) {
  return (b >= 0x80 && b <= 0x9F) || b >= 0xE0;
}
