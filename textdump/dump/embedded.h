// Settles the entries at the front of a list whose text begins at or before the address
// of the last byte read: passed ones are reported and dropped, those exactly at it get
// an #EMBWRITE line.
#pragma once

#include <cstdint>

#include "dump/pointer_list.h"
#include "io/channels.h"
#include "rom/rom_window.h"

void resolveEmbedded(PointerList& list, int32_t address, int32_t& embWriteNumber,
                     const RomWindow& rom, Channels& io);

// insertByText, then, when the read position is above 0, resolveEmbedded on the same list
// at the read position minus 1, so that an entry whose text has been read already is
// settled at once instead of waiting in the list.
void insertAndResolve(PointerList& list, const PointerEntry& entry, int32_t& embWriteNumber,
                      const RomWindow& rom, Channels& io);
