#include "dump/pointer_lines.h"

#include <cstring>

#include "dump/wrapping.h"

namespace {

// One reserve() for the whole line. The label is copied by its length, as it was stored: a
// wider load of bytes just stored in narrower parts stalls on store forwarding.
template <size_t N>
void writeLabelFirst(Sink& out, const char (&command)[N], const PointerEntry& entry,
                     int32_t value) {
  constexpr size_t kMost = N - 1 + sizeof entry.label + 3 + Sink::kMostHexDigits + 1;
  static_assert(kMost <= Sink::kMostReserve);
  char* at = storeText(out.reserve(kMost), command);
  std::memcpy(at, entry.label, entry.labelLength);
  at += entry.labelLength;
  at = storeText(at, ", $");
  at = Sink::storeHex(at, static_cast<uint32_t>(value), 1);
  *at++ = ')';
  out.commit(at);
}

// With no fixed-length texts the entry's own table base chooses the form.
void writeOwnForm(Sink& out, const PointerEntry& entry) {
  if (entry.tableBase == kNone) {
    writeLabelFirst(out, "\n#WRITE(", entry, entry.pointerAddress);
  } else {
    writeLabelFirst(out, "\n#WRITEOFS(", entry, tableOffset(entry));
  }
}

}  // namespace

int32_t tableOffset(const PointerEntry& entry) {
  if (entry.pointerStride == 0) return 0;
  int32_t index = wrapDiv(wrapSub(entry.pointerAddress, entry.tableBase), entry.pointerStride);
  return wrapMul(index, entry.offsetScale);
}

void writeFirstPointerLines(Sink& out, const PointerEntry& entry, bool fixedString) {
  if (!fixedString) {
    writeOwnForm(out, entry);
    return;
  }
  out.put("\n#JMP($");
  out.hex(static_cast<uint32_t>(entry.textAddress));
  out.put(")\n#WRITE($");
  out.hex(static_cast<uint32_t>(entry.pointerAddress));
  out.put(", ");
  out.put(entry.labelText());
  out.put(')');
}

void writeFurtherPointerLine(Sink& out, const PointerEntry& entry, bool fixedString) {
  if (fixedString) {
    writeLabelFirst(out, "\n#WRITE(", entry, entry.pointerAddress);
  } else {
    writeOwnForm(out, entry);
  }
}
