// Runs the built textdump on every case folder under cases/ and on the bundled example.
// A case folder holds:
//   args           the arguments, one a line (without it: DUMP_TEXT script.txt)
//   NAME.hex       bytes kept as hexadecimal text, turned into the file NAME by hexbytes
//                  (tools/hexbytes.cpp describes the format)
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
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "planted_image.h"

namespace fs = std::filesystem;

namespace {

std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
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

// hexbytes on source, writing target; its exit status, what it said in message.
int decodeHex(const fs::path& source, const fs::path& target, std::string* message = nullptr) {
  fs::path said = target.string() + ".said";
  std::string command = shellQuoted(HEXBYTES_PROGRAM) + " " + shellQuoted(source.string()) + " " +
                        shellQuoted(target.string()) + " 2>" + shellQuoted(said.string());
  int wait = std::system(command.c_str());
  if (message != nullptr) *message = readFileBytes(said);
  fs::remove(said);
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

std::vector<std::string> argumentsOf(const fs::path& folder) {
  if (!fs::exists(folder / "args")) return {"DUMP_TEXT", "script.txt"};
  std::vector<std::string> args;
  std::istringstream lines(readFileBytes(folder / "args"));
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
      std::string message;
      ASSERT_EQ(decodeHex(item.path(), work / item.path().stem(), &message), 0) << message;
    } else {
      fs::copy(item.path(), work / name, fs::copy_options::recursive);
    }
  }
  writeFileBytes(work / ".stdin", "");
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
  ASSERT_NO_FATAL_FAILURE(prepareInputs(folder, work));

  std::string command =
      "cd " + shellQuoted(work.string()) + " && " + launcher + " " + shellQuoted(program);
  for (const std::string& arg : argumentsOf(folder)) command += " " + shellQuoted(arg);
  command += " <.stdin >.stdout 2>.stderr";
  int wait = std::system(command.c_str());
  // Wine's client now and then loses its server as the program starts (the server quitting
  // at that moment on a busy machine): such a run says nothing of the program, and is made
  // once more from fresh inputs.
  if (!launcher.empty() && readFileBytes(work / ".stderr").starts_with("wine client error")) {
    ASSERT_NO_FATAL_FAILURE(prepareInputs(folder, work));
    wait = std::system(command.c_str());
  }
  ASSERT_TRUE(WIFEXITED(wait)) << command;
  int status = WEXITSTATUS(wait) == 255 ? -1 : WEXITSTATUS(wait);

  fs::path expected = folder / "expected";
  auto console = [&](const char* name) {
    std::string text = readFileBytes(work / ("." + std::string(name)));
    return launcher.empty() ? text : withoutCarriageReturns(text);
  };
  EXPECT_EQ(console("stdout"), readFileBytes(expected / "stdout"));
  EXPECT_EQ(console("stderr"), readFileBytes(expected / "stderr"));
  EXPECT_EQ(std::to_string(status) + "\n", readFileBytes(expected / "status"));
  for (const auto& item : fs::directory_iterator(expected)) {
    std::string name = item.path().filename().string();
    if (name == "stdout" || name == "stderr" || name == "status") continue;
    ASSERT_TRUE(fs::exists(work / name)) << name << " was not written";
    EXPECT_EQ(readFileBytes(work / name), readFileBytes(item.path())) << name;
  }
}

// The files of a folder, each with its bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) files[item.path().string()] = readFileBytes(item.path());
  }
  return files;
}

// The cases whose scripts hold mistakes on purpose; CHECK finds some in each.
const std::set<std::string> kCasesWithMistakes = {
    "duplicates_and_missed",   "missing_rom_keeps_output", "no_out_text",   "out_text_cannot_open",
    "out_text_names_an_input", "script_line_rules",        "table_missing", "text_runs_off_image",
};

// CHECK on every case's script: no finding on a clean one, some on the others, and not one
// file of the folder created or changed either way.
class TextdumpCheck : public testing::TestWithParam<std::string> {};

TEST_P(TextdumpCheck, FindsNothingInACleanScriptAndWritesNoFile) {
  std::string program = environmentOr("TEXTDUMP_EXE", TEXTDUMP_PROGRAM);
  std::string launcher = environmentOr("TEXTDUMP_LAUNCHER", "");
  fs::path folder = GetParam();
  fs::path work = fs::path(TEXTDUMP_WORK_DIR) / (launcher.empty() ? "native" : "launched") /
                  ("check_" + folder.filename().string());
  ASSERT_NO_FATAL_FAILURE(prepareInputs(folder, work));
  std::string command = "cd " + shellQuoted(work.string()) + " && " + launcher + " " +
                        shellQuoted(program) + " CHECK script.txt <.stdin >" +
                        shellQuoted(work.string() + ".said") + " 2>&1";
  std::map<std::string, std::string> before = filesOf(work);
  int wait = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(wait)) << command;
  std::string said = withoutCarriageReturns(readFileBytes(work.string() + ".said"));
  EXPECT_EQ(filesOf(work), before);
  if (kCasesWithMistakes.contains(folder.filename().string())) {
    EXPECT_EQ(WEXITSTATUS(wait), 1) << said;
    EXPECT_TRUE(said.ends_with(" finding\n") || said.ends_with(" findings\n")) << said;
  } else {
    EXPECT_EQ(WEXITSTATUS(wait), 0) << said;
    EXPECT_TRUE(said.ends_with("no findings\n")) << said;
  }
}

// The fixture format itself: what each kind of word makes, and the words it refuses.
TEST(HexFixture, WordsBecomeBytesAndBadWordsStopTheDecoding) {
  struct Case {
    const char* name;
    std::string text;
    int status;
    std::string bytes;    // what is written when the status is 0
    std::string message;  // what standard error holds otherwise, after "in.hex:"
  } cases[] = {
      {"pairs in any case", "41 a0 Ff\r\n00\n", 0, std::string("\x41\xA0\xFF\0", 4), ""},
      {"comments and blank lines", "# head\n\n41 # 42\n\t43\n", 0, "AC", ""},
      {"an address fills with zeros", "41 @4 42 @5 43", 0, std::string("A\0\0\0BC", 6), ""},
      {"an empty file", "", 0, "", ""},
      {"one digit", "41 4\n", 1, "", "1: bad word: 4\n"},
      {"three digits", "\n123\n", 1, "", "2: bad word: 123\n"},
      {"no hexadecimal", "4G", 1, "", "1: bad word: 4G\n"},
      {"a C prefix", "0x41", 1, "", "1: bad word: 0x41\n"},
      {"an address that goes back", "41 42 @1", 1, "", "1: address goes back: @1\n"},
      {"an address without digits", "@", 1, "", "1: bad address: @\n"},
      {"an address beyond 64 MiB", "@4000001", 1, "", "1: bad address: @4000001\n"},
  };
  fs::path work = fs::path(TEXTDUMP_WORK_DIR) / "hexbytes";
  fs::remove_all(work);
  fs::create_directories(work);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(work / "out");
    writeFileBytes(work / "in.hex", c.text);
    std::string message;
    EXPECT_EQ(decodeHex(work / "in.hex", work / "out", &message), c.status);
    if (c.status == 0) {
      EXPECT_EQ(readFileBytes(work / "out"), c.bytes);
      EXPECT_EQ(message, "");
    } else {
      EXPECT_EQ(message, (work / "in.hex").string() + ":" + c.message);
      EXPECT_FALSE(fs::exists(work / "out")) << "nothing is written for a bad fixture";
    }
  }
  fs::remove_all(work);
}

// Runs the built program in work with args, standard output into .stdout and standard
// error into .stderr; returns the exit status (-1 for 255).
int runIn(const fs::path& work, const std::vector<std::string>& args) {
  std::string command = "cd " + shellQuoted(work.string()) + " && " + shellQuoted(TEXTDUMP_PROGRAM);
  for (const std::string& arg : args) command += " " + shellQuoted(arg);
  command += " </dev/null >.stdout 2>.stderr";
  int wait = std::system(command.c_str());
  int status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 1000;
  return status == 255 ? -1 : status;
}

fs::path freshWork(const std::string& name) {
  fs::path work = fs::path(TEXTDUMP_WORK_DIR) / name;
  fs::remove_all(work);
  fs::create_directories(work);
  return work;
}

// FIND_POINTERS into draft.txt, then DUMP_TEXT on the draft; the draft's console text.
std::string findAndDump(const fs::path& work, const std::string& image, const std::string& table) {
  EXPECT_EQ(runIn(work, {"FIND_POINTERS", image, table}), 0) << readFileBytes(work / ".stderr");
  std::string summary = readFileBytes(work / ".stderr");
  EXPECT_TRUE(summary.starts_with("FIND_POINTERS: tables ")) << summary;
  fs::rename(work / ".stdout", work / "draft.txt");
  runIn(work, {"DUMP_TEXT", "draft.txt"});
  EXPECT_EQ(readFileBytes(work / ".stderr").find("ERROR -"), std::string::npos)
      << readFileBytes(work / ".stderr");
  return readFileBytes(work / "draft.txt");
}

// The address lines of the texts of a listing, in order.
std::vector<std::string> textRanges(const std::string& listing) {
  std::vector<std::string> ranges;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("//[") && line.find('-') == 9) ranges.push_back(line);
  }
  return ranges;
}

TEST(FindPointers, TheExampleDraftFindsItsTableAndPointersAndListsEveryTextOfItsListing) {
  fs::path work = freshWork("find_example");
  fs::path example = TEXTDUMP_EXAMPLE_DIR;
  ASSERT_EQ(decodeHex(example / "game.bin.hex", work / "game.bin"), 0);
  fs::copy(example / "table.tbl", work / "table.tbl");
  std::string draft = findAndDump(work, "game.bin", "table.tbl");
  EXPECT_EQ(draft.find('\r'), std::string::npos) << "the draft's line ends are LF everywhere";
  for (const char* line :
       {"TABLE-16 0010 0010 t0010 t0010_end\n", "BASE_SET 0010 2 2\n", "RAW_LOGICAL 0 0100 ",
        "RAW_LOGICAL 0 0130 ", "RAW_LOGICAL 0 0150 ", "RAW 0200 0180 ", "RAW 0204 0180 "}) {
    EXPECT_NE(draft.find(line), std::string::npos) << line << " is not in\n" << draft;
  }
  std::vector<std::string> listed = textRanges(readFileBytes(work / "game.bin.txt"));
  for (const std::string& range : textRanges(readFileBytes(example / "expected/listing.txt"))) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), range), listed.end()) << range;
  }
}

TEST(FindPointers, AGivenTableGetsItsOwnLinesOnly) {
  fs::path work = freshWork("find_given");
  fs::path example = TEXTDUMP_EXAMPLE_DIR;
  ASSERT_EQ(decodeHex(example / "game.bin.hex", work / "game.bin"), 0);
  fs::copy(example / "table.tbl", work / "table.tbl");
  struct Case {
    std::vector<std::string> options;
    int entries;  // -1: refused
  } cases[] = {{{"--table", "10"}, 3},
               {{"--table", "0x10", "--count", "2"}, 2},
               {{"--table", "10", "--count", "4"}, -1},
               {{"--table", "100"}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    std::vector<std::string> args = {"FIND_POINTERS", "game.bin", "table.tbl"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    EXPECT_EQ(runIn(work, args), c.entries < 0 ? -1 : 0);
    std::string draft = readFileBytes(work / ".stdout");
    size_t entries = 0;
    for (size_t at = draft.find("\nRAW_LOGICAL "); at != std::string::npos;
         at = draft.find("\nRAW_LOGICAL ", at + 1)) {
      ++entries;
    }
    EXPECT_EQ(static_cast<int>(entries), std::max(c.entries, 0));
    EXPECT_EQ(draft.find("DUMP rest"), std::string::npos);
    if (c.entries > 0) {
      EXPECT_NE(draft.find("\nDUMP t0010\n"), std::string::npos);
    }
  }
}

// A text that two tables name is written once: both tables' lines must stand in the dump
// that writes it, or the later one's are dropped as duplicates.
TEST(FindPointers, TwoTablesThatShareTextsKeepEveryPointerLine) {
  fs::path work = freshWork("find_shared");
  std::string image(0x400, '\0');
  std::vector<uint32_t> starts;
  uint32_t at = 0x100;
  for (std::string text : {"First text", "Second one!", "The third", "Fourth and last"}) {
    starts.push_back(at);
    image.replace(at, text.size(), text);
    at += static_cast<uint32_t>(text.size()) + 1;
  }
  auto put = [&image](uint32_t where, uint32_t value) {
    image[where] = static_cast<char>(value & 0xFF);
    image[where + 1] = static_cast<char>(value >> 8);
  };
  for (uint32_t i = 0; i < 4; ++i) put(0x10 + 2 * i, starts[i]);
  for (uint32_t i = 0; i < 4; ++i) put(0x40 + 2 * i, starts[i % 3 + 1]);
  writeFileBytes(work / "game.bin", image);
  writeFileBytes(work / "table.tbl", ownCodes().tableFile);
  findAndDump(work, "game.bin", "table.tbl");
  std::string listing = readFileBytes(work / "game.bin.txt");
  for (const char* line : {"#WRITEOFS(t0010_01, $2)", "#WRITEOFS(t0040_00, $0)",
                           "#WRITEOFS(t0040_02, $4)", "#WRITEOFS(t0040_03, $6)"}) {
    EXPECT_NE(listing.find(line), std::string::npos) << line << " is not in\n" << listing;
  }
  EXPECT_EQ((readFileBytes(work / ".stdout") + readFileBytes(work / ".stderr")).find("DUPLICATE"),
            std::string::npos);
}

TEST(FindPointers, ADraftOfAGeneratedImageRunsThroughDumpText) {
  for (PlantedKind kind : {PlantedKind::kPc98, PlantedKind::kX68000, PlantedKind::kLinear24}) {
    SCOPED_TRACE(kindName(kind));
    fs::path work = freshWork("find_planted");
    TextCodes codes = ownCodes();
    PlantedImage image = plantImage({kind, 0x40000, 7, 0}, codes);
    writeFileBytes(work / "image.bin", std::string(image.bytes.begin(), image.bytes.end()));
    writeFileBytes(work / "image.tbl", codes.tableFile);
    std::string draft = findAndDump(work, "image.bin", "image.tbl");
    EXPECT_NE(draft.find("\nDUMP t"), std::string::npos);
  }
}

TEST(FindPointers, BadInputIsRefusedWithALineAndNoScript) {
  fs::path work = freshWork("find_bad");
  writeFileBytes(work / "empty.bin", "");
  writeFileBytes(work / "zeros.bin", std::string(0x10000, '\0'));
  std::string noise;
  uint32_t x = 12345;
  for (int i = 0; i < 0x40000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  writeFileBytes(work / "noise.bin", noise);
  writeFileBytes(work / "table.tbl", ownCodes().tableFile);
  writeFileBytes(work / "blank.tbl", "; nothing\n");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"FIND_POINTERS", "missing.bin", "table.tbl"}, "cannot read the image missing.bin"},
      {{"FIND_POINTERS", "zeros.bin", "missing.tbl"}, "cannot read the table missing.tbl"},
      {{"FIND_POINTERS", "empty.bin", "table.tbl"}, "the image empty.bin is empty"},
      {{"FIND_POINTERS", "zeros.bin", "blank.tbl"}, "the table blank.tbl holds no codes"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl"}, "no pointer table and no pointer found"},
      {{"FIND_POINTERS", "noise.bin", "table.tbl"}, "no pointer table and no pointer found"},
      {{"FIND_POINTERS", "zeros.bin"}, "arguments: IMAGE and TABLE are needed"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--width", "5"}, "--width: 2, 3 or 4"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--order", "me"}, "--order: le or be"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--range", "200-100"}, "--range: START-END"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--range", "20000-30000"},
       "--range: START lies"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--min-length", "0"}, "--min-length: 1 to 255"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--count", "3"}, "--count: goes with --table"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--offset", "x"}, "--offset: a hexadecimal"},
      {{"FIND_POINTERS", "zeros.bin", "table.tbl", "--fast"}, "--fast: not an option"},
      {{"FIND_POINTERS", "zeros bin", "table.tbl"}, "a script line cannot name zeros bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    EXPECT_EQ(runIn(work, c.args), -1);
    EXPECT_EQ(readFileBytes(work / ".stdout"), "");
    std::string said = readFileBytes(work / ".stderr");
    EXPECT_TRUE(said.starts_with("FIND_POINTERS: " + c.message)) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TextdumpCase, testing::ValuesIn(caseFolders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return fs::path(info.param).filename().string();
                         });

// The case folders that hold a script.
std::vector<std::string> scriptFolders() {
  std::vector<std::string> folders;
  for (const std::string& folder : caseFolders()) {
    if (fs::exists(fs::path(folder) / "script.txt")) folders.push_back(folder);
  }
  return folders;
}

INSTANTIATE_TEST_SUITE_P(Cases, TextdumpCheck, testing::ValuesIn(scriptFolders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           return fs::path(info.param).filename().string();
                         });

}  // namespace
