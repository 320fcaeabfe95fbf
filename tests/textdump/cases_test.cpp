// Runs the built textdump on every case folder under cases/ and on the bundled example.
// A case folder holds:
//   args           the arguments, one a line (without it: DUMP_TEXT script.txt)
//   NAME.hex       bytes given as hexadecimal pairs, written as the file NAME; "@ADDR"
//                  moves on to that address, filling with zeros, and "#" starts a comment
//   expected/      stdout, stderr and status (the exit status), and every file the run
//                  must write, under its own name
//   any other file is an input, copied as it is.
// Each case runs in a fresh copy of its folder with standard input from an empty file.
// TEXTDUMP_EXE names another program to run and TEXTDUMP_LAUNCHER a program to start it
// with (wine for the Windows build); a launched program's console text is compared after
// CR LF is turned into LF.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string withoutCarriageReturns(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  }
  return plain;
}

// The bytes of a .hex file.
std::string bytesOf(const std::string& hexText) {
  std::string bytes;
  std::istringstream lines(hexText);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string word; words >> word;) {
      if (word[0] == '@') {
        size_t address = std::stoul(word.substr(1), nullptr, 16);
        if (address < bytes.size()) ADD_FAILURE() << "address goes back: " << word;
        bytes.resize(address, '\0');
      } else {
        bytes.push_back(static_cast<char>(std::stoul(word, nullptr, 16)));
      }
    }
  }
  return bytes;
}

std::vector<std::string> argumentsOf(const fs::path& folder) {
  if (!fs::exists(folder / "args")) return {"DUMP_TEXT", "script.txt"};
  std::vector<std::string> args;
  std::istringstream lines(readFile(folder / "args"));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  return args;
}

// Copies the inputs of a case into work, turning each NAME.hex into NAME.
void prepareInputs(const fs::path& folder, const fs::path& work) {
  fs::remove_all(work);
  fs::create_directories(work);
  for (const auto& item : fs::directory_iterator(folder)) {
    std::string name = item.path().filename().string();
    if (name == "expected" || name == "args") continue;
    if (item.path().extension() == ".hex") {
      writeFile(work / item.path().stem(), bytesOf(readFile(item.path())));
    } else {
      fs::copy(item.path(), work / name, fs::copy_options::recursive);
    }
  }
  writeFile(work / ".stdin", "");
}

// Every folder under cases/, and the bundled example, which is a case of its own.
std::vector<std::string> caseFolders() {
  std::vector<std::string> folders;
  for (const auto& item : fs::directory_iterator(TEXTDUMP_CASES_DIR)) {
    if (item.is_directory()) folders.push_back(item.path().string());
  }
  std::sort(folders.begin(), folders.end());
  folders.push_back(TEXTDUMP_EXAMPLE_DIR);
  return folders;
}

class TextdumpCase : public testing::TestWithParam<std::string> {};

TEST_P(TextdumpCase, RunGivesTheExpectedFilesAndConsole) {
  std::string program = environmentOr("TEXTDUMP_EXE", TEXTDUMP_PROGRAM);
  std::string launcher = environmentOr("TEXTDUMP_LAUNCHER", "");
  fs::path folder = GetParam();
  // The copy is named after the case alone, so that it always lies under the work folder.
  fs::path work =
      fs::path(TEXTDUMP_WORK_DIR) / (launcher.empty() ? "native" : "launched") / folder.filename();
  ASSERT_FALSE(folder.filename().empty()) << folder;
  prepareInputs(folder, work);

  std::string command =
      "cd " + shellQuoted(work.string()) + " && " + launcher + " " + shellQuoted(program);
  for (const std::string& arg : argumentsOf(folder)) command += " " + shellQuoted(arg);
  command += " <.stdin >.stdout 2>.stderr";
  int wait = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(wait)) << command;
  int status = WEXITSTATUS(wait) == 255 ? -1 : WEXITSTATUS(wait);

  fs::path expected = folder / "expected";
  auto console = [&](const char* name) {
    std::string text = readFile(work / ("." + std::string(name)));
    return launcher.empty() ? text : withoutCarriageReturns(text);
  };
  EXPECT_EQ(console("stdout"), readFile(expected / "stdout"));
  EXPECT_EQ(console("stderr"), readFile(expected / "stderr"));
  EXPECT_EQ(std::to_string(status) + "\n", readFile(expected / "status"));
  for (const auto& item : fs::directory_iterator(expected)) {
    std::string name = item.path().filename().string();
    if (name == "stdout" || name == "stderr" || name == "status") continue;
    ASSERT_TRUE(fs::exists(work / name)) << name << " was not written";
    EXPECT_EQ(readFile(work / name), readFile(item.path())) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextdumpCase, testing::ValuesIn(caseFolders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return fs::path(info.param).filename().string();
                         });

}  // namespace
