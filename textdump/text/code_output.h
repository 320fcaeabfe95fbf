// Writes one character code to the output text: its table text, the raw Shift_JIS bytes,
// or a marker with a console report for a code the table lacks.
#pragma once

#include <cstdint>

#include "text/text_env.h"

// A control code of a terminated text (0x00, 0x01, 0x09, 0x0A, 0x0D).
void writeControlCode(TextEnv& env, uint8_t code);
// Any other code; twoBytes tells a two-byte code (lead*256+trail) from a one-byte one.
void writeCode(TextEnv& env, uint16_t code, bool twoBytes);
