/*
 * Runs one script from opening it to the bank summary. Long scripts go through ChunkedScript,
 * others line by line through runLine, with one ScriptState for the whole script either way. A
 * command that fails sets state.stopped, which ends the reading and suppresses the summary.
 */
#include "driver/script_reader.h"

#include "driver/chunked_script.h"
#include "driver/commands.h"
#include "driver/script_lines.h"
#include "io/reports.h"
#include "io/text_reader.h"

namespace {

void writeBankSummary(RunState& state) {
  Sink& console = state.io.console;
  for (size_t bank = 0; bank < state.dump.bankHigh.size(); ++bank) {
    // A bank still at the 0 that the reset gave it was not read and gets no line.
    if (state.dump.bankHigh[bank] <= 0) continue;
    reportBankRange(console, static_cast<int32_t>(bank), state.dump.bankLow[bank],
                    state.dump.bankHigh[bank]);
  }
}

}  // namespace

void runScript(RunState& state, const std::string& path) {
  const Tuning& tuning = state.dump.tuning;
  state.dump.pendingTexts = 0;
  state.dump.textList.clear();
  auto reader = TextReader::open(path);
  if (reader == nullptr) {
    fatalStop(state, reportNoScript, path);
    return;
  }
  (void)state.io.outText.protectInput(reader->identity());  // read before any listing opens
  // A byte-order mark (Notepad writes one) is no part of the first command.
  reader->skipByteOrderMark();
  size_t size = reader->fileSize();
  // An empty script takes the line loop even when chunkedFrom is 0.
  bool chunked = size > 0 && size >= tuning.chunkedFrom;
  ScriptState script;
  if (chunked) {
    ChunkedScript(state, script, *reader, tuning).run();
  } else {
    forEachLine(*reader, kScriptPiece, [&](std::string_view text, bool wholeLine) {
      runLine(state, script, text, wholeLine);
      return !state.stopped;
    });
  }
  // Skipped after a stop, so that the user gets one error and one wait for a key.
  if (!state.stopped && reader->failed()) fatalStop(state, reportCannotReadScript, path);
  reader.reset();
  if (!state.stopped) writeBankSummary(state);
}
