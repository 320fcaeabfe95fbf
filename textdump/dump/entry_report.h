// The console line that names one entry on its way through a resolution or a trap:
// "<head><serial>] PPPPPP -> TTTTTT (@ RRRRRR)".
#pragma once

#include <cstdint>
#include <string_view>

#include "dump/pointer_entry.h"
#include "io/sink.h"

void reportEntry(Sink& console, std::string_view head, int32_t serial, const PointerEntry& entry,
                 int32_t readAddress);
