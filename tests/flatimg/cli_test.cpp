// The command line as its users run it: arguments in, log lines on standard output,
// messages on standard error, and the exit status.
//
// FLATIMG_EXE names another build of the program to run and FLATIMG_LAUNCHER a program to
// start it with (wine for the Windows build). A launched Windows program writes its lines
// in the console's code page (932 with the Japanese locale) with CR LF line ends, and
// calls itself by its file's name; the expected lines are written here in UTF-8 with line
// feeds for the native program, and turned into that form for the other.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "code_page.h"
#include "image_files.h"
#include "project_version.h"
#include "temp_folder.h"

namespace {

// A variable that is set but empty counts as not set, so FLATIMG_LAUNCHER= runs the program
// natively. The text is copied into the returned string.
std::string environmentOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

// These four are set up in the order written here: kLaunched reads kLauncher and kName reads
// kProgram, so neither may move above the one it reads.
const std::string kProgram = environmentOr("FLATIMG_EXE", FLATIMG_PROGRAM);
const std::string kLauncher = environmentOr("FLATIMG_LAUNCHER", "");
const bool kLaunched = !kLauncher.empty();
// The stem drops the folder and the last extension: build/flatimg.exe gives flatimg.
const std::string kName = std::filesystem::path(kProgram).stem().string();

// The console form of lines typed here.
std::string console(const std::string& utf8) {
  if (!kLaunched) return utf8;
  std::string lines;
  for (const char c : toCp932(utf8)) {
    // The CR goes in after the conversion, byte by byte. That cannot split a character, because
    // the second byte of a two-byte CP932 character is never a line feed.
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

// One finished run; status is the exit code, or -1 if there was none.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Runs the program in folder with the arguments as written (no quoting needed in tests).
Outcome flatimg(const TempFolder& folder, const std::string& arguments) {
  // The cd lets the tests pass bare file names, so kProgram must be a path that still holds from
  // inside the folder. The launcher stands unquoted: an empty one vanishes, and one of several
  // words splits into a command and its arguments. The redirections bind to the program alone, not
  // to the cd.
  const std::string command = "cd '" + folder.path("") + "' && " + kLauncher + " '" + kProgram +
                              "' " + arguments + " >" + folder.path("out") + " 2>" +
                              folder.path("err");
  const int raw = std::system(command.c_str());
  // system() returns a wait status, not an exit code. If the shell was ended by a signal there is
  // no exit code, and -1 matches no status that a test expects.
  Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(readFile(folder.path("out"))),
              text(readFile(folder.path("err")))};
  // The captures lie in the folder the program works in, so a test must not use the names out and
  // err for its own files, and both go away before the next run.
  std::filesystem::remove(folder.path("out"));
  std::filesystem::remove(folder.path("err"));
  return run;
}

// A file that is no image is only logged and leaves the status at 0, while a failed conversion
// makes it 1 without stopping the files after it.
TEST(CommandLine, ADropOfSeveralFilesLogsEachAndFailsIfOneConversionFailed) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path("sub"));
  writeFile(folder.path("GAME.DIM"), dimImage(0, {0, 1}));
  writeFile(folder.path("readme.txt"), {'x'});
  writeFile(folder.path("DISK.DCP"), dcpImage(1, {5}));
  // A DIM of media 1 is refused as unsupported, and a .d2f of 128 zero bytes is a read error, so
  // the second run meets two different reasons.
  writeFile(folder.path("sub/bad.dim"), dimImage(1, {}));
  writeFile(folder.path("sub/odd.d2f"), Bytes(128, 0));

  // The ./ before DISK.DCP must not appear in the log, which shows the name without its folder.
  const Outcome ok = flatimg(folder, "GAME.DIM readme.txt ./DISK.DCP");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out, console("GAME.DIM: Working...OK!\n"
                            "readme.txt: イメージファイルではありません\n"
                            "DISK.DCP: Working...OK!\n"
                            "Complete.\n---------------------\n"));
  EXPECT_TRUE(readFile(folder.path("GAME.xdf")) == expectedXdf({0, 1}));
  EXPECT_TRUE(readFile(folder.path("DISK.xdf")) == expectedXdf({5}));

  // GAME.DIM comes last, behind four files that are not converted, to show that the loop goes on.
  // Its xdf from the first run is already there and is replaced.
  const Outcome failed = flatimg(folder, "missing.dcu sub/bad.dim readme.txt sub/odd.d2f GAME.DIM");
  EXPECT_EQ(failed.status, 1);
  // Only the file that cannot be opened is named on standard error; the other failures put their
  // reason on their log line. The Working... line of the missing file still ends with a line feed.
  EXPECT_EQ(failed.err, console(kName + ": missing.dcu: cannot open file\n"));
  EXPECT_EQ(failed.out, console("missing.dcu: Working...\n"
                                "bad.dim: Working...未対応のフォーマット\n"
                                "readme.txt: イメージファイルではありません\n"
                                "odd.d2f: Working...リードエラー！\n"
                                "GAME.DIM: Working...OK!\n"
                                "Complete.\n---------------------\n"));
}

// Wrong usage gives status 2 with the usage text on standard error and nothing on standard output;
// --version and --help give 0 and write to standard output.
TEST(CommandLine, OptionsAndUsage) {
  TempFolder folder;
  // A name that starts with a dash can be given only after --, since it would otherwise be read as
  // an option.
  writeFile(folder.path("-x.dim"), dimImage(0, {}));
  const std::string usage = "usage: " + kName + " [--help] [--version] [--] FILE...\n";
  // In the last case --help follows --, so it is a file name. No such file exists, yet the status
  // is 0: the name has no image extension, and that is settled without opening the file.
  const struct {
    const char* arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"", 2, "", kName + ": no file given\n" + usage},
      {"--", 2, "", kName + ": no file given\n" + usage},
      {"-q x.dim", 2, "", kName + ": unknown option: -q\n" + usage},
      {"--version", 0, kName + " " + kProjectVersion + "\n", ""},
      {"-- -x.dim", 0, "-x.dim: Working...OK!\nComplete.\n---------------------\n", ""},
      {"-- --help", 0, "--help: イメージファイルではありません\nComplete.\n---------------------\n",
       ""},
  };
  for (const auto& c : cases) {
    const Outcome run = flatimg(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, console(c.out)) << c.arguments;
    EXPECT_EQ(run.err, console(c.err)) << c.arguments;
  }
  // --help wins even behind a file argument: x.dim does not exist, but no error about it appears.
  const Outcome help = flatimg(folder, "x.dim --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(console(usage))) << help.out;
  // .d2f is missing from this list although the program takes such files as images and logs
  // Working... for them.
  EXPECT_NE(help.out.find("(.dcp, .dcu, .dim, .hdm, .fdi, .d88)"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
}

// A log line that cannot be written fails the run, though the conversion itself is done.
TEST(CommandLine, AConsoleThatCannotBeWrittenGivesStatusOne) {
  TempFolder folder;
  writeFile(folder.path("x.dim"), dimImage(0, {}));
  const std::string program =
      "cd '" + folder.path("") + "' && " + kLauncher + " '" + kProgram + "' ";
  for (const char* arguments : {"x.dim", "--help", "--version"}) {
    std::string command = program;
    command.append(arguments).append(" >/dev/full 2>/dev/null");
    const int raw = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << arguments << ": " << raw;
  }
  EXPECT_TRUE(readFile(folder.path("x.xdf")) == Bytes(kXdfSize, 0));
}

// One raw disk in every container the command line reads, and the refusals beside them.
TEST(CommandLine, ContainersConvertToTheirRawDiskAndOtherLayoutsAreRefused) {
  TempFolder folder;
  const Bytes disk = rawDisk();
  writeFile(folder.path("disk.hdm"), disk);
  writeFile(folder.path("DISK2.FDI"), fdiImage(disk));
  writeFile(folder.path("ゲーム.d88"), d88Image(d88TracksOf(disk)));
  // The sectors are stored in the order 1, 3, 5, 7, 2, 4, 6, 8, so the copy has to place them by
  // their numbers and not by their position in the file.
  writeFile(folder.path("inter.D88"), d88Image(d88TracksOf(disk, {1, 3, 5, 7, 2, 4, 6, 8})));
  // Only the first track has sectors, 26 of 256 bytes; the others are empty. An empty track alone
  // is no ground for refusal, so it is the first one that decides.
  std::vector<D88Track> basic(kTracks);
  for (int r = 1; r <= 26; ++r)
    basic[0].push_back({static_cast<unsigned char>(r), 1, Bytes(256, 7)});
  writeFile(folder.path("basic.d88"), d88Image(basic));
  std::vector<D88Track> missing = d88TracksOf(disk);
  // Track 40 keeps seven of its eight sectors.
  missing[40].erase(missing[40].begin() + 3);
  writeFile(folder.path("missing.d88"), d88Image(missing));
  // The header and the data agree here, 512 * 8 * 2 * 80 = 655360 bytes = 640 * 1024, so the
  // refusal is due to the layout and not to a wrong size.
  writeFile(folder.path("2dd.fdi"), fdiImage(Bytes(std::size_t{640} * 1024, 1), {512, 8, 2, 80}));
  writeFile(folder.path("big.hdm"), Bytes(disk.size() + 1024, 0));
  const Bytes d88 = d88Image(d88TracksOf(disk));
  // One byte is cut from each kind. D88 and FDI describe their layout in a header, so the loss
  // shows up as a read error during the copy; an HDM has only its size to go by, so it is
  // unsupported from the start.
  writeFile(folder.path("cut.d88"), Bytes(d88.begin(), d88.end() - 1));
  const Bytes fdi = fdiImage(disk);
  writeFile(folder.path("cut.fdi"), Bytes(fdi.begin(), fdi.end() - 1));
  writeFile(folder.path("cut.hdm"), Bytes(disk.begin(), disk.end() - 1));

  const Outcome run = flatimg(folder,
                              "disk.hdm DISK2.FDI ゲーム.d88 inter.D88 basic.d88 missing.d88 "
                              "2dd.fdi big.hdm cut.d88 cut.fdi cut.hdm");
  // Four of the eleven files convert, but one failure is enough for status 1.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, console("disk.hdm: Working...OK!\n"
                             "DISK2.FDI: Working...OK!\n"
                             "ゲーム.d88: Working...OK!\n"
                             "inter.D88: Working...OK!\n"
                             "basic.d88: Working...未対応のフォーマット\n"
                             "missing.d88: Working...未対応のフォーマット\n"
                             "2dd.fdi: Working...未対応のフォーマット\n"
                             "big.hdm: Working...未対応のフォーマット\n"
                             "cut.d88: Working...リードエラー！\n"
                             "cut.fdi: Working...リードエラー！\n"
                             "cut.hdm: Working...未対応のフォーマット\n"
                             "Complete.\n---------------------\n"));
  for (const char* xdf : {"disk.xdf", "DISK2.xdf", "ゲーム.xdf", "inter.xdf"}) {
    EXPECT_TRUE(readFile(folder.path(xdf)) == disk) << xdf;
  }
  // cut.d88 and cut.fdi are not in this list: their copy had begun when the data ended, and the
  // tracks before that point stay in an xdf.
  for (const char* xdf : {"basic.xdf", "missing.xdf", "2dd.xdf", "big.xdf"}) {
    EXPECT_FALSE(std::filesystem::exists(folder.path(xdf))) << xdf;
  }
}

}  // namespace
