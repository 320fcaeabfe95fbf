/*
 * Words the messages of a run and writes them piece by piece into the Sink its caller passes,
 * keeping no state between calls. Error lines for the err sink end with their own line feed, while
 * most console reports open with one and leave their line unfinished, so that a further piece can
 * follow on it. A few file-local helpers hold the shapes that several messages share: a fatal
 * line, a pair of addresses and a FIND_POINTERS line.
 */
#include "io/reports.h"

#include <cstddef>
#include <string>

#include "project_version.h"

namespace {

// Converts modulo 2^32, so a negative value keeps its bit pattern for hex: -1 becomes 0xFFFFFFFF.
// Such a value then fills eight digits even where six are asked for, as that number is only a
// minimum.
uint32_t bits(int32_t value) {
  return static_cast<uint32_t>(value);
}

// Puts nothing between message and path, so a message that names a file must end in its own blank.
// Callers without a file pass an empty path, and the line ends right after the message.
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

// The path stands between two pieces that bring their own blanks and punctuation; only the prefix
// and the line feed are added here.
void writeFind(Sink& err, std::string_view before, std::string_view path, std::string_view after) {
  err.put("FIND_POINTERS: ");
  err.put(before);
  err.put(path);
  err.put(after);
  err.put('\n');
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

// Opens with a line feed instead of ending with one, because earlier console reports leave their
// line open. This one does the same, unlike the messages made by writeFatal.
void reportCannotWriteText(Sink& console, std::string_view path) {
  console.put("\nERROR - cannot write TEXT ");
  console.put(path);
}

void reportCannotWriteMap(Sink& console, std::string_view path) {
  console.put("\nERROR - cannot write MAP ");
  console.put(path);
}

void reportMapIsRunFile(Sink& console, std::string_view path) {
  console.put("\nERROR - MAP is an input or the listing of the run, not written: ");
  console.put(path);
}

void reportTableNotFound(Sink& console, std::string_view path) {
  console.put("\nTable file not found: ");
  console.put(path);
}

// Fixed widths keep the columns level: code 0x08 at address 0x1234 gives "JIS98 code = 08
// [001234]".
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

// Continues a report already on the line, hence the leading blank and no line feed: after
// reportMissingControlCode with code 5, text address 0x1234 and no label give "CODE = 05 in text
// 001234". Call it straight after that report, before anything else is put. An empty label leaves
// out the parentheses altogether.
void reportPlace(Sink& console, int32_t textAddress, std::string_view label) {
  console.put(" in text ");
  console.hex(static_cast<uint32_t>(textAddress), 6);
  if (label.empty()) return;
  console.put(" (");
  console.put(label);
  console.put(')');
}

// The counts are 64 bits wide and go through std::to_string, which keeps their whole range.
void reportCodeCounts(Sink& console, uint64_t twoByte, uint64_t oneByte, uint64_t control) {
  console.put("\nReports of codes not in the table: SJIS code ");
  console.put(std::to_string(twoByte));
  console.put(", JIS98 code ");
  console.put(std::to_string(oneByte));
  console.put(", CODE ");
  console.put(std::to_string(control));
}

// Asks for one digit at least, so these addresses are not padded: pointer 0x20 shows as "20" here
// and as "000020" in reportDuplicate.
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
  // Indexed by the value of kind, so the heads must stand in the order of EntryReport's
  // enumerators. A new kind needs its head at the same position.
  static constexpr std::string_view kHeads[] = {
      "\n[TRAP CODE = ", "\n[WRITE FORWARD = ", "\n[WRITE REWIND = ",
      "\n[*** ABORT WRITE FORWARD = ", "\n[*** ABORT WRITE REWIND = "};
  // No range check is made: kind must have a value from 0 to 4.
  console.put(kHeads[static_cast<size_t>(kind)]);
  console.dec(serial);
  console.put("] ");
  writeArrow(console, pointer, text, 6);
  console.put(" (@ ");
  console.hex(bits(readAddress), 6);
  console.put(')');
}

// pending is signed and written in decimal, so a negative count shows as such.
void reportBadTextCount(Sink& console, int32_t pending) {
  console.put("\n[FAIL-SAFE] Bad text count = ");
  console.dec(pending);
}

// Ends its lines itself: the last two line feeds close the row of slashes and leave one blank
// line. A report that follows with its own leading line feed adds another.
void reportEndOfFile(Sink& console, std::string_view name) {
  console.put("\n// END FILE ");
  console.put(name);
  console.put('\n');
  console.put("///////////////////////////////////////////////");
  console.put("\n\n");
}

// Bank 1 from 0x10000 to 0x12345 reads "[01] 010000-012345".
void reportBankRange(Sink& console, int32_t bank, int32_t low, int32_t high) {
  console.put("\n[");
  console.hex(bits(bank), 2);
  console.put("] ");
  console.hex(bits(low), 6);
  console.put('-');
  console.hex(bits(high), 6);
}

// Writes its pieces itself, since both what and path vary and writeFind has room for only one
// piece before the path; going through it would mean joining strings first.
void reportFindCannotRead(Sink& err, std::string_view what, std::string_view path) {
  err.put("FIND_POINTERS: cannot read the ");
  err.put(what);
  err.put(" ");
  err.put(path);
  err.put('\n');
}

void reportFindEmptyImage(Sink& err, std::string_view path) {
  writeFind(err, "the image ", path, " is empty");
}

void reportFindEmptyTable(Sink& err, std::string_view path) {
  writeFind(err, "the table ", path, " holds no codes");
}

// The limit of 63 characters is only worded here; the caller decides whether a path fits.
void reportFindUnfitPath(Sink& err, std::string_view path) {
  writeFind(err, "a script line cannot name ", path,
            " (a path of at most 63 characters, without blanks)");
}

// Uses writeFind with the pieces shifted: the option stands first and the colon takes the path's
// place, giving "FIND_POINTERS: --width: " and then the rule.
void reportFindBadOption(Sink& err, std::string_view option, std::string_view rule) {
  writeFind(err, option, ": ", rule);
}

void reportFindNothing(Sink& err, std::string_view image) {
  writeFind(err, "no pointer table and no pointer found in ", image, "; no script written");
}

// The carriage return makes each stage overwrite the one before on a terminal. The ten trailing
// blanks wipe out the end of an earlier stage name up to ten characters longer than this one. With
// no line feed to end the line, the flush is what sends it on at once.
void reportFindProgress(Sink& err, std::string_view stage) {
  err.put("\rFIND_POINTERS: ");
  err.put(stage);
  err.put("...          ");
  err.flush();
}

// Covers the progress line with blanks and returns to its start, so the next message begins in the
// first column. Stage names must stay short enough for the blanks to cover them.
void reportFindProgressDone(Sink& err) {
  err.put("\r                                                  \r");
}

// Writes one line; each number in parentheses details the count just before it. After progress
// output, reportFindProgressDone has to come first, or this text starts behind the last stage.
void reportFindSummary(Sink& err, const FindCounts& counts) {
  err.put("FIND_POINTERS: tables ");
  err.dec(counts.tables);
  err.put(" (pointers ");
  err.dec(counts.tablePointers);
  err.put("), pointers outside tables ");
  err.dec(counts.singles);
  err.put(", texts listed ");
  err.dec(counts.texts);
  err.put(" (with no pointer ");
  err.dec(counts.looseTexts);
  err.put("), candidates left as comments ");
  err.dec(counts.candidates);
  err.put('\n');
}

// Adjacent literals join into one string, so each line needs its own line feed and a single put
// writes them all. Defaults and limits, such as 1-255 for --min-length, are plain words here: a
// change to an option has to be repeated in this text by hand.
void reportUsage(Sink& out) {
  out.put(
      "usage: textdump [--explain] [--map FILE] DUMP_TEXT SCRIPT\n"
      "       textdump CHECK SCRIPT\n"
      "       textdump FIND_POINTERS IMAGE TABLE [options] > SCRIPT\n"
      "       textdump --help | --version\n"
      "\n"
      "Runs the dump script SCRIPT. The script names an image (read as raw bytes), a\n"
      "character table and an output text, and lists the pointers of the image; every text\n"
      "they point to is decoded through the table and written into the output text, a\n"
      "listing that is also an insertion script (CR LF line ends). Reports go to standard\n"
      "output and make the exit status -1. A missing script, image or output text stops\n"
      "the run with a line on standard error, after a key press.\n"
      "\n"
      "--explain: each report of a code not in the table also names the text it stands in\n"
      "and its label, and the run ends with a count of them per kind.\n"
      "CHECK: reads the script, its image, table and rewind files as DUMP_TEXT would and\n"
      "writes no file; prints one line per mistake found (SCRIPT:LINE: what DUMP_TEXT will\n"
      "do, and why) and their count. Exit status 0: none, 1: some, 2: no script.\n"
      "\n"
      "--map FILE also writes FILE, one HTML page that draws the image a row per 64 KiB\n"
      "bank, coloured by what the run did with its bytes: texts listed, code blocks,\n"
      "texts missed or overlapping, the pointers' bytes, and text-like bytes that no\n"
      "pointer reached (a guess). Open it in a web browser; it loads nothing else.\n"
      "\n"
      "FIND_POINTERS finds the texts of IMAGE that decode through TABLE, the pointer tables\n"
      "and the pointers in code that name them, and writes a draft dump script for them to\n"
      "standard output; what it is not sure of is left as comment lines. Options:\n"
      "  --width 2|3|4        pointers of this width only\n"
      "  --order le|be        pointers of this byte order only\n"
      "  --offset K           the mapping: value = file offset + K (hexadecimal, may be -K)\n"
      "  --range START-END    texts and pointers lie in [START, END) (hexadecimal)\n"
      "  --min-length N       codes of a text that no pointer names (1-255, default 3)\n"
      "  --table ADDRESS      only the table at ADDRESS (hexadecimal), of --count N entries\n"
      "                       or up to the first that names no text\n"
      "  --map FILE           also the page of --map for the draft: what it found, what it left\n"
      "\n"
      "The users' guide is share/doc/pc98-text-tools/users-guide.md in the folder the\n"
      "package was unpacked or installed into; the manual page is textdump(1).\n");
}

// The version is taken from project_version.h, so a new one needs no change here.
void reportVersion(Sink& out) {
  out.put("textdump ");
  out.put(kProjectVersion);
  out.put('\n');
}
