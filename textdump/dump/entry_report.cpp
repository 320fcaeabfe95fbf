/*
 * Writes one entry as a single console line; head must bring the opening bracket, since only the
 * closing one is added here.
 */
#include "dump/entry_report.h"

void reportEntry(Sink& console, std::string_view head, int32_t serial, const PointerEntry& entry,
                 int32_t readAddress) {
  console.put(head);
  console.dec(serial);
  console.put("] ");
  console.hex(static_cast<uint32_t>(entry.pointerAddress), 6);
  console.put(" -> ");
  console.hex(static_cast<uint32_t>(entry.textAddress), 6);
  console.put(" (@ ");
  console.hex(static_cast<uint32_t>(readAddress), 6);
  console.put(')');
}
