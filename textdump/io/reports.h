// Every message of textdump, one function each. Reports on standard output begin with a
// LF and end without one; the stops on standard error end with a LF. A report only
// writes: making the exit status -1 is the caller's decision.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/sink.h"

// Standard error: the stops that end a run.
void reportNoProgramArgs(Sink& err);
// Memory ran out: the run ends, with what it has written kept in its files.
void reportOutOfMemory(Sink& err);
void reportNoScript(Sink& err, std::string_view path);
void reportNoRom(Sink& err, std::string_view path);
// An output text that cannot be created, that is a file the run has read, or whose line
// is longer than its piece (path: as read), or a command that writes before one is open
// (empty path).
void reportNoText(Sink& err, std::string_view path);
// A read of a file that failed (not its end): the run cannot go on with what it has.
void reportCannotReadScript(Sink& err, std::string_view path);
void reportCannotReadRom(Sink& err, std::string_view path);
void reportCannotReadTable(Sink& err, std::string_view path);
void reportCannotReadRewind(Sink& err, std::string_view path);

// Standard output: files.
void reportCannotWriteText(Sink& console, std::string_view path);
void reportTableNotFound(Sink& console, std::string_view path);
// The coverage map of --map: a path that cannot be written, or one the run reads or lists to.
void reportCannotWriteMap(Sink& console, std::string_view path);
void reportMapIsRunFile(Sink& console, std::string_view path);

// Standard output: codes the table lacks. address is that of the code's byte.
void reportMissingOneByteCode(Sink& console, uint8_t code, uint32_t address);
void reportMissingTwoByteCode(Sink& console, uint16_t code);
void reportMissingControlCode(Sink& console, uint8_t code);
// --explain: behind each of the three, the text it stands in; at the end, the counts.
void reportPlace(Sink& console, int32_t textAddress, std::string_view label);
void reportCodeCounts(Sink& console, uint64_t twoByte, uint64_t oneByte, uint64_t control);

// Standard output: pointers of a dump pass. A text the read position has passed, and a
// text that was written before.
void reportMissed(Sink& console, int32_t pointer, int32_t text);
void reportDuplicate(Sink& console, int32_t pointer, int32_t text);
// An entry on its way through a resolution or a trap, with the read position readAddress.
enum class EntryReport { Trap, WriteForward, WriteRewind, AbortWriteForward, AbortWriteRewind };
void reportEntry(Sink& console, EntryReport kind, int32_t serial, int32_t pointer, int32_t text,
                 int32_t readAddress);
// The pointers of a pass that were counted in and not taken out.
void reportBadTextCount(Sink& console, int32_t pending);

// Standard output: the close of a dump command. The listing is given the same block.
void reportEndOfFile(Sink& console, std::string_view name);
// Standard output: the range of the texts read in one 64 KiB bank.
void reportBankRange(Sink& console, int32_t bank, int32_t low, int32_t high);

// Standard error: FIND_POINTERS. Each line begins with "FIND_POINTERS: " and ends with a LF.
// A file that cannot be read (what: "image" or "table").
void reportFindCannotRead(Sink& err, std::string_view what, std::string_view path);
void reportFindEmptyImage(Sink& err, std::string_view path);
void reportFindEmptyTable(Sink& err, std::string_view path);
// A path that a script line cannot hold as it is (blanks, or longer than 63 characters).
void reportFindUnfitPath(Sink& err, std::string_view path);
// An option that is unknown, lacks its value or has one out of range; rule says what fits.
void reportFindBadOption(Sink& err, std::string_view option, std::string_view rule);
// Nothing found that the draft could claim: no script is written.
void reportFindNothing(Sink& err, std::string_view image);
// The stage a long run is in, on a terminal: the line is taken back by the next one.
void reportFindProgress(Sink& err, std::string_view stage);
void reportFindProgressDone(Sink& err);
struct FindCounts {
  int tables, tablePointers, singles, looseTexts, candidates, texts;
};
void reportFindSummary(Sink& err, const FindCounts& counts);

// Standard output: the answers to `textdump --help` and `textdump --version`.
void reportUsage(Sink& out);
void reportVersion(Sink& out);
