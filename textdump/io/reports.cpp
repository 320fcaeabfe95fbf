#include "io/reports.h"

#include <cstddef>

#include "project_version.h"

namespace {

uint32_t bits(int32_t value) {
  return static_cast<uint32_t>(value);
}

void writeFatal(Sink& err, std::string_view message, std::string_view path) {
  err.put(message);
  err.put(path);
  err.put('\n');
}

// "PPPPPP -> TTTTTT", each address with at least digits digits.
void writeArrow(Sink& console, int32_t pointer, int32_t text, int digits) {
  console.hex(bits(pointer), digits);
  console.put(" -> ");
  console.hex(bits(text), digits);
}

}  // namespace

void reportNoProgramArgs(Sink& err) {
  writeFatal(err, "ERROR - no program args", "");
}

void reportOutOfMemory(Sink& err) {
  writeFatal(err, "ERROR - out of memory", "");
}

void reportNoScript(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - no FILE ", path);
}

void reportNoRom(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - no ROM ", path);
}

void reportNoText(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - no TEXT ", path);
}

void reportCannotReadScript(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - cannot read FILE ", path);
}

void reportCannotReadRom(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - cannot read ROM ", path);
}

void reportCannotReadTable(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - cannot read TABLE ", path);
}

void reportCannotReadRewind(Sink& err, std::string_view path) {
  writeFatal(err, "ERROR - cannot read REWIND ", path);
}

void reportCannotWriteText(Sink& console, std::string_view path) {
  console.put("\nERROR - cannot write TEXT ");
  console.put(path);
}

void reportTableNotFound(Sink& console, std::string_view path) {
  console.put("\nTable file not found: ");
  console.put(path);
}

void reportMissingOneByteCode(Sink& console, uint8_t code, uint32_t address) {
  console.put("\nJIS98 code = ");
  console.hex(code, 2);
  console.put(" [");
  console.hex(address, 6);
  console.put(']');
}

void reportMissingTwoByteCode(Sink& console, uint16_t code) {
  console.put("\nSJIS code = ");
  console.hex(code, 4);
}

void reportMissingControlCode(Sink& console, uint8_t code) {
  console.put("\nCODE = ");
  console.hex(code, 2);
}

void reportMissed(Sink& console, int32_t pointer, int32_t text) {
  console.put("\n[*** MISS DUMP] ");
  writeArrow(console, pointer, text, 1);
}

void reportDuplicate(Sink& console, int32_t pointer, int32_t text) {
  console.put("\n@@@ [DUPLICATE] ");
  writeArrow(console, pointer, text, 6);
}

void reportEntry(Sink& console, EntryReport kind, int32_t serial, int32_t pointer, int32_t text,
                 int32_t readAddress) {
  static constexpr std::string_view kHeads[] = {
      "\n[TRAP CODE = ", "\n[WRITE FORWARD = ", "\n[WRITE REWIND = ",
      "\n[*** ABORT WRITE FORWARD = ", "\n[*** ABORT WRITE REWIND = "};
  console.put(kHeads[static_cast<size_t>(kind)]);
  console.dec(serial);
  console.put("] ");
  writeArrow(console, pointer, text, 6);
  console.put(" (@ ");
  console.hex(bits(readAddress), 6);
  console.put(')');
}

void reportBadTextCount(Sink& console, int32_t pending) {
  console.put("\n[FAIL-SAFE] Bad text count = ");
  console.dec(pending);
}

void reportEndOfFile(Sink& console, std::string_view name) {
  console.put("\n// END FILE ");
  console.put(name);
  console.put('\n');
  console.put("///////////////////////////////////////////////");
  console.put("\n\n");
}

void reportBankRange(Sink& console, int32_t bank, int32_t low, int32_t high) {
  console.put("\n[");
  console.hex(bits(bank), 2);
  console.put("] ");
  console.hex(bits(low), 6);
  console.put('-');
  console.hex(bits(high), 6);
}

void reportUsage(Sink& out) {
  out.put(
      "usage: textdump DUMP_TEXT SCRIPT\n"
      "       textdump --help | --version\n"
      "\n"
      "Runs the dump script SCRIPT. The script names an image (read as raw bytes), a\n"
      "character table and an output text, and lists the pointers of the image; every text\n"
      "they point to is decoded through the table and written into the output text, a\n"
      "listing that is also an insertion script (CR LF line ends). Reports go to standard\n"
      "output and make the exit status -1. A missing script, image or output text stops\n"
      "the run with a line on standard error, after a key press.\n"
      "\n"
      "The users' guide is share/doc/pc98-text-tools/users-guide.md in the folder the\n"
      "package was unpacked or installed into; the manual page is textdump(1).\n");
}

void reportVersion(Sink& out) {
  out.put("textdump ");
  out.put(kProjectVersion);
  out.put('\n');
}
