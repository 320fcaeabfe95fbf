/*
 * Formats pointer entries as command lines for the sink, each opening with its own newline.
 * Without fixed-length texts, first and further pointers share one form, picked by table base.
 */
#include "dump/pointer_lines.h"

#include <string_view>

#include "dump/wrapping.h"

namespace {

void writeLabelFirst(Sink& out, std::string_view command, const PointerEntry& entry,
                     int32_t value) {
  out.put(command);
  out.put(entry.labelText());
  out.put(", $");
  // A pointer below its table base can give a negative offset; the cast passes -4 on as
  // 0xFFFFFFFC.
  out.hex(static_cast<uint32_t>(value));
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
  // Must precede the division, which a zero stride would leave undefined.
  if (entry.pointerStride == 0) return 0;
  // Pointer 0x206, base 0x200, stride 2 and scale 4 give index 3, offset 12.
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
    // The table base is ignored here, even when the entry has one.
    writeLabelFirst(out, "\n#WRITE(", entry, entry.pointerAddress);
  } else {
    writeOwnForm(out, entry);
  }
}
