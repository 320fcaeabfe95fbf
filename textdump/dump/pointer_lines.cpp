#include "dump/pointer_lines.h"

namespace {

// Keeps the low 32 bits, as 32-bit arithmetic would, without signed overflow.
int32_t wrap(int64_t value) {
  return static_cast<int32_t>(static_cast<uint64_t>(value));
}

void writeHex(Sink& out, int32_t value) {
  out.hex(static_cast<uint32_t>(value));
}

void writeLabelFirst(Sink& out, std::string_view command, const PointerEntry& entry,
                     int32_t value) {
  out.put(command);
  out.put(entry.labelText());
  out.put(", $");
  writeHex(out, value);
  out.put(')');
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
  int32_t distance = wrap(int64_t{entry.pointerAddress} - entry.tableBase);
  int32_t index = wrap(int64_t{distance} / entry.pointerStride);
  return wrap(int64_t{index} * entry.offsetScale);
}

void writeFirstPointerLines(Sink& out, const PointerEntry& entry, bool fixedString) {
  if (!fixedString) {
    writeOwnForm(out, entry);
    return;
  }
  out.put("\n#JMP($");
  writeHex(out, entry.textAddress);
  out.put(")\n#WRITE($");
  writeHex(out, entry.pointerAddress);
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
