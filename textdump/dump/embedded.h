// Embedded pointers: entries whose text the read position has reached are resolved, those
// passed reported and dropped, those exactly at it written as an #EMBWRITE line.
#pragma once

#include <cstdint>

#include "dump/pointer_list.h"
#include "io/channels.h"
#include "rom/rom_window.h"

// Resolves the front entries of list whose text begins at or before address.
void resolveEmbedded(PointerList& list, int32_t address, int32_t& embWriteNumber,
                     const RomWindow& rom, Channels& io);

// insertByText, then resolveEmbedded at the read position minus 1 when it is above 0: an
// entry whose text was read already is resolved at once.
void insertAndResolve(PointerList& list, const PointerEntry& entry, int32_t& embWriteNumber,
                      const RomWindow& rom, Channels& io);
