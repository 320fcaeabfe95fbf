// What a check of a script keeps while it reads the script: a run of its own whose output
// text and console go nowhere, and what the findings need to know of earlier lines.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver/check_findings.h"
#include "driver/commands.h"
#include "driver/run_state.h"
#include "driver/script_lines.h"

class DiscardSink final : public Sink {
 protected:
  bool emit(std::string_view) override { return true; }
};

struct CheckRun {
  CheckRun(Findings& findings, const Tuning& tuning);

  Findings& findings;
  DiscardSink quiet;
  MemorySink stops;  // what a fatal stop of the run says
  RunState state;
  ScriptState script;
  CodeReportTally tally;
  uint64_t line = 0;                   // the number of the line being checked
  bool lineStarts = true;              // the next piece begins a line
  bool ended = false;                  // DUMP_TEXT would stop at a line before the end
  uint64_t dumps = 0;                  // dump commands run
  std::vector<uint64_t> lineOfSerial;  // the line of each pointer entry, by its serial
  // Every file the run reads, with the line that names it; the output text, with its line.
  std::vector<std::pair<std::filesystem::path, uint64_t>> inputs;
  std::filesystem::path outText;
  uint64_t outTextLine = 0;
  // Findings past the first few of a kind are counted only, so that a script of millions
  // of bad lines gives a readable answer. Kinds are string literals.
  struct KindCount {
    uint64_t shown = 0;
    uint64_t hidden = 0;
  };
  std::map<std::string_view, KindCount> kinds;

  // Counts a finding of kind; true while fewer than the first few of its kind were shown.
  bool shows(std::string_view kind);
  // A finding of kind on line at; say is the text, or a function that makes it (made only
  // when the finding is shown).
  template <class Say>
  void findAt(uint64_t at, std::string_view kind, Say&& say) {
    if (!shows(kind)) return;
    if constexpr (std::is_invocable_v<Say>) {
      findings.add(at, say());
    } else {
      findings.add(at, say);
    }
  }
  template <class Say>
  void find(std::string_view kind, Say&& say) {
    findAt(line, kind, std::forward<Say>(say));
  }
  void noteInput(const std::filesystem::path& path);
};

// The checks of the commands that bring files in, and of the dump commands.
void checkOutText(CheckRun& run, const ScriptLine& line);
// False when the path cannot be read, which the handler would stop at or skip.
bool checkInputPath(CheckRun& run, const std::string& word, const std::string& path, bool stops);
void checkLoadRom(CheckRun& run, const ScriptLine& line, const CommandRow& row);
void checkLoadTable(CheckRun& run, const ScriptLine& line, const CommandRow& row);
void checkRewind(CheckRun& run, const ScriptLine& line, const CommandRow& row);
void checkDump(CheckRun& run, const ScriptLine& line, const CommandRow& row);
void checkPointerLine(CheckRun& run, ScriptLine& line, const CommandRow& row);
// A pointer line whose operands were read ahead.
struct ScannedPointerLine {
  std::string_view text;
  const CommandRow* row;
  bool wholeLine;
  OperandTrace trace;
  PointerOperands operands;
  bool clean;  // whole, and its operands give no finding (operandsAreClean)
};
// Whether a line's operands, as traced, give no finding: all needed ones read, none wrapped,
// nothing behind them.
bool operandsAreClean(const OperandTrace& trace, const CommandRow& row);
// A piece of the script as the reader hands it on: its line number is counted, and the
// line checked and run. False once the reading of the script ends at it.
bool checkPiece(CheckRun& run, std::string_view text, PieceFate fate, bool wholeLine);
// A pointer line read ahead, counted and checked as checkPiece does, but not run: its
// caller queues it with the others of its run.
void checkPointerPiece(CheckRun& run, const ScannedPointerLine& scanned);
// The same for a long script, read in chunks whose pointer lines are read on the pool.
void checkChunks(CheckRun& run, TextReader& reader);

// Review of a table file through the table loader: ignored lines, keys given twice, mixed
// encodings.
void reviewTable(CheckRun& run, const std::string& path);
