#include <system_error>

#include "driver/check_run.h"
#include "io/file_open.h"

namespace fs = std::filesystem;

namespace {

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error);
}

// The path as the handler opens it, with a word on what is wrong with it; empty when it
// can be read.
std::string whyUnreadable(const std::string& path) {
  std::error_code error;
  if (path.empty()) return "no path is given";
  fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) return shownText(path) + " does not exist";
  if (fs::is_directory(status)) return shownText(path) + " is a folder";
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) return shownText(path) + " cannot be opened";
  std::fclose(file);
  return "";
}

std::string withoutTrailingBlanks(std::string path) {
  path.erase(path.find_last_not_of(" \t\r") + 1);  // blanks alone: npos + 1 is 0
  return path;
}

std::string pathWord(const ScriptLine& line) {
  std::string path;
  line.operands().word(path);
  return path;
}

}  // namespace

void CheckRun::noteInput(const fs::path& path) {
  if (!outText.empty() && sameFile(path, outText)) {
    find("output is an input", "the output text of line " + std::to_string(outTextLine) +
                                   " is read here as an input: DUMP_TEXT does not empty a file "
                                   "it reads, and stops at that OUT_TEXT");
  }
  inputs.emplace_back(path, line);
}

void checkOutText(CheckRun& run, const ScriptLine& line) {
  std::string path = pathWord(line);
  std::string why;
  std::error_code error;
  fs::path parent = fs::path(path).parent_path();
  if (path.empty()) {
    why = "OUT_TEXT names no path";
  } else if (!line.wholeLine) {
    why = "the path goes on past the line's 511 characters";
  } else if (fs::is_directory(path, error)) {
    why = shownText(path) + " is a folder";
  } else if (!parent.empty() && !fs::is_directory(parent, error)) {
    why = "the folder " + shownText(parent.string()) + " does not exist";
  }
  for (const auto& [input, at] : run.inputs) {
    if (why.empty() && sameFile(input, path)) {
      why = shownText(path) + " is an input of the run (" +
            (at == 0 ? std::string("the script") : "line " + std::to_string(at)) +
            "), which DUMP_TEXT will not empty";
    }
  }
  if (!why.empty()) {
    run.find("output text", why + ": DUMP_TEXT stops here, and runs none of the lines after it");
  }
  run.outText = path;
  run.outTextLine = run.line;
  // The commands that write find an output text open, and write nowhere.
  run.state.io.outText.openTarget(run.quiet, path);
}

bool checkInputPath(CheckRun& run, const std::string& word, const std::string& path, bool stops) {
  std::string why = whyUnreadable(path);
  std::string blanks;
  if (withoutTrailingBlanks(path) != path) {
    blanks = "the path " + shownText(path) + " ends in blanks, which are part of it";
    if (!why.empty() && whyUnreadable(withoutTrailingBlanks(path)).empty()) {
      blanks += "; without them it names a file";
    }
  }
  if (why.empty()) {
    if (!blanks.empty()) run.find("trailing blanks", blanks);
    run.noteInput(path);
    return true;
  }
  std::string said = word + ": " + why +
                     (stops ? ": DUMP_TEXT stops here, and runs none of the lines after it"
                            : ": DUMP_TEXT reads nothing from it");
  run.find("unreadable input", blanks.empty() ? said : said + "; " + blanks);
  return false;
}

void checkLoadRom(CheckRun& run, const ScriptLine& line, const CommandRow& row) {
  std::string path(line.afterWord());
  if (!path.empty()) path.pop_back();
  if (checkInputPath(run, "LOAD_ROM", path, true)) row.handler(run.state, run.script, line);
}

void checkLoadTable(CheckRun& run, const ScriptLine& line, const CommandRow& row) {
  std::string path = pathWord(line);
  row.handler(run.state, run.script, line);
  if (checkInputPath(run, "LOAD_TABLE", path, false)) reviewTable(run, path);
}

void checkRewind(CheckRun& run, const ScriptLine& line, const CommandRow& row) {
  std::string path = pathWord(line);
  if (checkInputPath(run, "REWIND", path, false)) row.handler(run.state, run.script, line);
}
