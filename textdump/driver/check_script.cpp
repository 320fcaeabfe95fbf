#include "driver/check_script.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "driver/check_run.h"
#include "driver/script_lines.h"
#include "io/text_reader.h"

namespace {

constexpr uint64_t kShown = 20;

size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string upperCase(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

void checkUnknownWord(CheckRun& run, std::string_view word) {
  std::string said = shownText(word) + " is no command: DUMP_TEXT ignores the line";
  if (word.size() > 63) return run.find("no command", said);
  std::string upper = upperCase(word);
  if (commandRowOf(upper) != nullptr) {
    return run.find("lower case", said + "; commands are upper case: " + upper);
  }
  const CommandRow* nearest = nullptr;
  size_t best = 3;
  for (const CommandRow& row : commandRows()) {
    size_t distance = editDistance(upper, row.word);
    if (distance < best) {
      best = distance;
      nearest = &row;
    }
  }
  if (nearest != nullptr && word.size() >= 3)
    said += "; did you mean " + std::string(nearest->word) + "?";
  run.find("no command", said);
}

// A line led by a blank is skipped; say so when a command follows the blanks.
void checkSkippedLine(CheckRun& run, std::string_view line) {
  if (line.empty() || line[0] != ' ') return;
  std::string_view word = commandWord(line);
  if (commandRowOf(word) == nullptr) return;
  run.find("leading blank", "the line begins with a blank, so DUMP_TEXT skips it and never runs " +
                                std::string(word) + "; remove the blank");
}

void checkOperands(CheckRun& run, const CommandRow& row, const OperandTrace& trace) {
  std::string_view word = row.word;
  int needed = row.neededOperands;
  std::string_view rest = trace.rest;
  while (!rest.empty() && isScriptSpace(rest.front())) rest.remove_prefix(1);
  while (!rest.empty() && isScriptSpace(rest.back())) rest.remove_suffix(1);
  bool unreadable =
      trace.missing > 0 && !trace.failedAt.empty() && !isScriptSpace(trace.failedAt[0]);
  if (unreadable) {
    run.find("unreadable operand", [&] {
      return "operand " + std::to_string(trace.taken + 1) + " of " + std::string(word) +
             " cannot be read from " + shownText(commandWord(trace.failedAt)) +
             ": it and the operands after it are not read (a number missing is 0, or keeps "
             "its earlier value)";
    });
  } else if (trace.taken < needed) {
    run.find("missing operand", [&] {
      return std::string(word) + " needs " + std::to_string(needed) + " operands, " +
             std::to_string(trace.taken) +
             " given: a missing number is read as 0, or keeps its earlier value, and a missing "
             "word is empty";
    });
  }
  if (trace.wrapped) {
    run.find("wrapping number", [&] {
      return "a number of " + std::string(word) +
             " does not fit in 32 bits: only its low 32 bits are kept";
    });
  }
  if (trace.missing == 0 && !rest.empty() && word != "LOAD_TABLE") {
    run.find("extra operands", [&] {
      return "DUMP_TEXT ignores " + shownText(rest) + " after the operands of " +
             std::string(word) + " (a comment counts only at the start of a line)";
    });
  }
}

void runCommand(CheckRun& run, ScriptLine& line, const CommandRow& row) {
  std::string_view word = row.word;
  if (word == "OUT_TEXT") return checkOutText(run, line);
  if (word == "LOAD_ROM") return checkLoadRom(run, line, row);
  if (word == "LOAD_TABLE") return checkLoadTable(run, line, row);
  if (word == "REWIND") return checkRewind(run, line, row);
  if (isPointerCommand(row)) return checkPointerLine(run, line, row);
  if (word.starts_with("DUMP")) return checkDump(run, line, row);
  row.handler(run.state, run.script, line);
}

void checkStop(CheckRun& run) {
  if (!run.state.stopped) return;
  std::string said = run.stops.text();
  while (!said.empty() && said.back() == '\n') said.pop_back();
  run.find("stop", [&] {
    return "DUMP_TEXT stops here with " + shownText(said) + ", and runs none of the lines after it";
  });
  run.stops.clear();
  run.state.stopped = false;
  run.ended = true;
}

void checkLongLine(CheckRun& run, bool wholeLine) {
  if (wholeLine) return;
  run.find("long line",
           "the line is longer than 511 characters: DUMP_TEXT reads the rest as a line of its "
           "own");
}

// first: the piece begins its line (the rest of a long line is a line of its own to
// DUMP_TEXT, which the finding on the long line names already when it is no command).
void checkCommandLine(CheckRun& run, std::string_view text, bool wholeLine, bool first) {
  std::string_view word = commandWord(text);
  const CommandRow* row = commandRowOf(word);
  if (row == nullptr) {
    if (first) checkUnknownWord(run, word);
    return;
  }
  if (isScriptSpace(text[0])) {
    run.find("leading white space", [&] {
      return "the line begins with white space: DUMP_TEXT runs " + std::string(word) +
             " with none of its operands read; remove it";
    });
  }
  checkLongLine(run, wholeLine);
  OperandTrace trace;
  ScriptLine line{text, word, row->value, wholeLine, &trace};
  runCommand(run, line, *row);
  if (!isScriptSpace(text[0])) checkOperands(run, *row, trace);
  checkStop(run);
}

void checkEnd(CheckRun& run) {
  PointerList& list = run.state.dump.textList;
  if (!list.empty() && !run.ended) {
    int32_t serial = run.state.nextSerial - static_cast<int32_t>(list.size());
    uint64_t at = serial >= 0 && static_cast<size_t>(serial) < run.lineOfSerial.size()
                      ? run.lineOfSerial[static_cast<size_t>(serial)]
                      : run.line;
    run.findAt(at, "never listed",
               std::to_string(list.size()) +
                   " pointer line(s) from here on come after the last "
                   "dump command, so DUMP_TEXT never lists their texts; end the script with DUMP");
  }
  for (const auto& [kind, count] : run.kinds) {
    if (count.hidden == 0) continue;
    run.findings.note(std::to_string(count.hidden) + " more finding(s) of the kind \"" +
                      std::string(kind) + "\" are not shown");
  }
  static constexpr const char* kKinds[] = {"SJIS code =", "JIS98 code =", "CODE ="};
  for (size_t i = 0; i < kCodeReportKinds; ++i) {
    const CodeReportTally::Kind& kind = run.tally.kinds[i];
    if (kind.count == 0) continue;
    std::string said = "DUMP_TEXT will report " + std::to_string(kind.count) +
                       " code(s) not in the table as \"" + kKinds[i] +
                       "\", the first in the text at " +
                       hexText(static_cast<uint32_t>(kind.firstText));
    if (!kind.firstLabel.empty()) said += " (" + shownText(kind.firstLabel) + ")";
    run.findings.note(said);
  }
}

}  // namespace

bool operandsAreClean(const OperandTrace& trace, const CommandRow& row) {
  if (trace.missing != 0 || trace.wrapped || trace.taken < row.neededOperands) return false;
  for (char c : trace.rest) {
    if (!isScriptSpace(c)) return false;
  }
  return true;
}

void checkPointerPiece(CheckRun& run, const ScannedPointerLine& scanned) {
  if (run.lineStarts) ++run.line;
  run.lineStarts = scanned.wholeLine;
  if (scanned.clean) {
    run.lineOfSerial.push_back(run.line);
    return;
  }
  checkLongLine(run, scanned.wholeLine);
  checkOperands(run, *scanned.row, scanned.trace);
  run.lineOfSerial.push_back(run.line);
}

bool checkPiece(CheckRun& run, std::string_view text, PieceFate fate, bool wholeLine) {
  bool first = run.lineStarts;
  run.lineStarts = wholeLine;
  if (first) ++run.line;
  if (fate == PieceFate::kEnds) {
    run.ended = true;
    run.find("zero byte",
             "the line begins with a zero byte: DUMP_TEXT stops reading the script here");
    return false;
  }
  if (fate == PieceFate::kNotRun) {
    if (!isSkippedLine(text) && !text.empty()) {
      run.find("no line end",
               "the last line has no line end, so DUMP_TEXT does not run it; end it with a line "
               "break");
    }
    return false;
  }
  if (fate == PieceFate::kSkipped) {
    if (first) checkSkippedLine(run, text);
  } else {
    checkCommandLine(run, text, wholeLine, first);
  }
  return true;
}

CheckRun::CheckRun(Findings& findings, const Tuning& tuning)
    : findings(findings), state(Console{quiet, stops, [] { return -1; }}, 0, tuning) {
  resetRunState(state);
  state.io.tally = &tally;
}

bool CheckRun::shows(std::string_view kind) {
  KindCount& count = kinds[kind];
  if (count.shown < kShown) {
    ++count.shown;
    return true;
  }
  ++count.hidden;
  findings.countHidden();
  return false;
}

int checkScript(const std::string& path, Console& console, const Tuning& tuning) {
  std::unique_ptr<TextReader> reader = TextReader::open(path);
  if (reader == nullptr) {
    console.err.put("textdump CHECK: cannot read the script " + shownText(path) + "\n");
    return 2;
  }
  Findings findings(console.out, path);
  auto run = std::make_unique<CheckRun>(findings, tuning);
  run->noteInput(path);
  // As the script reader does: a pointer line takes at least 8 bytes ("RAW 0 0" and its LF).
  size_t pointers = std::min(reader->fileSize() / 8, tuning.mostEntriesReserved);
  run->state.dump.textList.reserve(pointers);
  run->lineOfSerial.reserve(pointers);
  if (reader->skipByteOrderMark()) {
    findings.add(1,
                 "the script begins with a UTF-8 byte-order mark: DUMP_TEXT skips it, but "
                 "earlier versions of textdump lost the first command to it; save the "
                 "script without it");
  }
  if (reader->fileSize() >= tuning.chunkedFrom) {
    checkChunks(*run, *reader);
  } else {
    forEachPiece(*reader, kScriptPiece, [&](std::string_view text, PieceFate fate, bool whole) {
      return checkPiece(*run, text, fate, whole);
    });
  }
  checkEnd(*run);
  findings.writeCount();
  console.out.flush();
  return findings.count() == 0 ? 0 : 1;
}
