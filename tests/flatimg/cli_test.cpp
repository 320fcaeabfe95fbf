// The command line as its users run it: arguments in, log lines on standard output,
// messages on standard error, and the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "image_files.h"
#include "temp_folder.h"

namespace {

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
  const std::string command = "cd '" + folder.path("") + "' && '" FLATIMG_PROGRAM "' " + arguments +
                              " >" + folder.path("out") + " 2>" + folder.path("err");
  const int raw = std::system(command.c_str());
  Outcome run{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(readFile(folder.path("out"))),
              text(readFile(folder.path("err")))};
  std::filesystem::remove(folder.path("out"));
  std::filesystem::remove(folder.path("err"));
  return run;
}

TEST(CommandLine, ADropOfSeveralFilesLogsEachAndFailsIfOneConversionFailed) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path("sub"));
  writeFile(folder.path("GAME.DIM"), dimImage(0, {0, 1}));
  writeFile(folder.path("readme.txt"), {'x'});
  writeFile(folder.path("DISK.DCP"), dcpImage(1, {5}));
  writeFile(folder.path("sub/bad.dim"), dimImage(1, {}));
  writeFile(folder.path("sub/odd.d2f"), Bytes(128, 0));

  const Outcome ok = flatimg(folder, "GAME.DIM readme.txt ./DISK.DCP");
  EXPECT_EQ(ok.status, 0);
  EXPECT_EQ(ok.err, "");
  EXPECT_EQ(ok.out,
            "GAME.DIM: Working...OK!\n"
            "readme.txt: イメージファイルではありません\n"
            "DISK.DCP: Working...OK!\n"
            "Complete.\n---------------------\n");
  EXPECT_TRUE(readFile(folder.path("GAME.xdf")) == expectedXdf({0, 1}));
  EXPECT_TRUE(readFile(folder.path("DISK.xdf")) == expectedXdf({5}));

  const Outcome failed = flatimg(folder, "missing.dcu sub/bad.dim readme.txt sub/odd.d2f GAME.DIM");
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err, "flatimg: missing.dcu: cannot open file\n");
  EXPECT_EQ(failed.out,
            "missing.dcu: Working...\n"
            "bad.dim: Working...未対応のフォーマット\n"
            "readme.txt: イメージファイルではありません\n"
            "odd.d2f: Working...リードエラー！\n"
            "GAME.DIM: Working...OK!\n"
            "Complete.\n---------------------\n");
}

TEST(CommandLine, OptionsAndUsage) {
  TempFolder folder;
  writeFile(folder.path("-x.dim"), dimImage(0, {}));
  const std::string usage = "usage: flatimg [--help] [--version] [--] FILE...\n";
  const struct {
    const char* arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"", 2, "", "flatimg: no file given\n" + usage},
      {"--", 2, "", "flatimg: no file given\n" + usage},
      {"-q x.dim", 2, "", "flatimg: unknown option: -q\n" + usage},
      {"--version", 0, "Flatimg v1.02\n", ""},
      {"-- -x.dim", 0, "-x.dim: Working...OK!\nComplete.\n---------------------\n", ""},
      {"-- --help", 0, "--help: イメージファイルではありません\nComplete.\n---------------------\n",
       ""},
  };
  for (const auto& c : cases) {
    const Outcome run = flatimg(folder, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, c.out) << c.arguments;
    EXPECT_EQ(run.err, c.err) << c.arguments;
  }
  const Outcome help = flatimg(folder, "x.dim --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(usage)) << help.out;
  EXPECT_EQ(help.err, "");
}

}  // namespace
