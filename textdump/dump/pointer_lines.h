// The command lines that name the pointers of a text: #WRITE, #WRITEOFS and, for
// fixed-length texts, #JMP with the address-first #WRITE.
#pragma once

#include <cstdint>

#include "dump/pointer_entry.h"
#include "io/sink.h"

// (pointerAddress - tableBase) / pointerStride * offsetScale in wrapping 32-bit
// arithmetic, the division truncating toward zero; 0 when the stride is 0.
int32_t tableOffset(const PointerEntry& entry);

// The lines of the first pointer of a text.
void writeFirstPointerLines(Sink& out, const PointerEntry& entry, bool fixedString);
// The line of every further pointer of the same text.
void writeFurtherPointerLine(Sink& out, const PointerEntry& entry, bool fixedString);
