// textdump's paths as users on every Windows give them: a script named in Japanese or with
// an emoji on the command line, files named through folders deeper than Windows' 260
// characters, and, on a Japanese system, names that the script holds in code page 932.
// TEXTDUMP_EXE and TEXTDUMP_LAUNCHER name the Windows program and wine, as for the cases;
// TEXTDUMP_CODE_PAGE=932 says that the system's code page is the Japanese one. Without
// them the native program runs, where every name is bytes and these paths are no matter.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_bytes.h"
#include "temp_folder.h"

namespace {

std::string environmentOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

const std::string kProgram = environmentOr("TEXTDUMP_EXE", TEXTDUMP_PROGRAM);
const std::string kLauncher = environmentOr("TEXTDUMP_LAUNCHER", "");
const bool kJapaneseCodePage = environmentOr("TEXTDUMP_CODE_PAGE", "") == "932";

struct Outcome {
  int status;
  std::string out;
};

// Runs program in folder on the script named (quoted in the shell, so any bytes will do).
Outcome dumpText(const std::string& launcher, const std::string& program, const TempFolder& folder,
                 const std::string& script) {
  const std::string command = "cd '" + folder.path() + "' && " + launcher + " '" + program +
                              "' DUMP_TEXT '" + script + "' </dev/null >console 2>&1";
  const int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFileBytes(folder.path("console"))};
}

// One text behind one plain pointer, in an image, a table and a script that name their
// files with prefix (a folder, or nothing).
void writeRun(const TempFolder& folder, const std::string& prefix, const std::string& script,
              const std::string& romName = "game.bin") {
  std::filesystem::create_directories(folder.path(prefix.empty() ? "." : prefix));
  writeFileBytes(folder.path(prefix + romName), std::string("\x04\0\0\0HL\x0a\0", 8));
  writeFileBytes(folder.path(prefix + "table.tbl"), "00=<END>\n0A=<BR>\n48=H\n4C=L\n");
  writeFileBytes(folder.path(script), "OUT_TEXT " + prefix + "listing.txt\nLOAD_ROM " + prefix +
                                          romName + "\nLOAD_TABLE " + prefix +
                                          "table.tbl\nBASE_SET FFFFFFFF\nRAW 0000 0004 hello\n"
                                          "DUMP main\n");
}

// What the native program lists from the same image and table under short names.
std::string nativeListing() {
  TempFolder folder;
  writeRun(folder, "", "script.txt");
  EXPECT_EQ(dumpText("", TEXTDUMP_PROGRAM, folder, "script.txt").status, 0);
  return readFileBytes(folder.path("listing.txt"));
}

TEST(Paths, UnicodeScriptNamesAndLongPathsOpen) {
  std::string deep;
  for (char letter = 'a'; letter < 'g'; ++letter) deep += std::string(50, letter) + "/";
  const std::string expected = nativeListing();
  ASSERT_NE(expected, "");
  for (const std::string script : {"\xf0\x9f\x92\xbe script.txt",
                                   "\xe3\x82\xb2\xe3\x83\xbc"
                                   "\xe3\x83\xa0.txt"}) {
    TempFolder folder;
    writeRun(folder, deep, script);
    const Outcome run = dumpText(kLauncher, kProgram, folder, script);
    EXPECT_EQ(run.status, 0) << script << ": " << run.out;
    EXPECT_EQ(readFileBytes(folder.path(deep + "listing.txt")), expected) << script;
  }
}

// On a Japanese system a script's names are code page 932, as they were written there:
// the image is found by them, and a table that is missing is named on the console in the
// script's own bytes when the console is a file.
TEST(Paths, AScriptsNamesAreInTheSystemsCodePage) {
  if (kLauncher.empty() || !kJapaneseCodePage) GTEST_SKIP() << "needs Windows with code page 932";
  TempFolder folder;
  const std::string romCp932 = "\x83\x51\x81\x5b\x83\x80.bin";  // "ゲーム.bin"
  writeRun(folder, "", "script.txt", "\xe3\x82\xb2\xe3\x83\xbc\xe3\x83\xa0.bin");
  writeFileBytes(folder.path("script.txt"), "OUT_TEXT listing.txt\nLOAD_ROM " + romCp932 +
                                                "\nLOAD_TABLE \x95\x5c.tbl\n"  // "表.tbl"
                                                "BASE_SET FFFFFFFF\nRAW 0000 0004 hello\n"
                                                "DUMP main\n");
  const Outcome run = dumpText(kLauncher, kProgram, folder, "script.txt");
  EXPECT_NE(run.out.find("Table file not found: \x95\x5c.tbl"), std::string::npos) << run.out;
  EXPECT_NE(readFileBytes(folder.path("listing.txt")).find("// END FILE main"), std::string::npos);
}

}  // namespace
