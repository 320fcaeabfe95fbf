// The lines of a drop as the dialog keeps them (code page 932, CR LF, in its fixed log),
// and the names it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "flatimg.h"
#include "image_files.h"
#include "temp_folder.h"

namespace {

// Keeps the lines as the dialog does and records what was visible at every show().
class DialogLikeLog final : public LogSink {
 public:
  // The log writes into store_ through the pointer taken here, so store_ must be declared before
  // log_ and must not be resized afterwards.
  DialogLikeLog() : store_(LogText::kStoreSize, '\0'), log_(store_.data()) {}
  void name(const char* fileName) override { log_.append(fileName); }
  void text(const Text& text) override { log_.append(text.cp932); }
  void endLine() override { log_.append("\r\n"); }
  // Copies the whole text, so later appends leave the recorded states as they were.
  void show() override { shown.emplace_back(log_.text()); }
  std::string text() const { return log_.text(); }
  std::vector<std::string> shown;

 private:
  std::string store_;
  LogText log_;
};

// Drops the named files of folder, as the dialog would.
int drop(const TempFolder& folder, const std::vector<std::string>& names, DialogLikeLog& log) {
  unsigned char trackBuffer[kTrackSize];
  int failures = 0;
  testing::internal::CaptureStderr();
  for (const std::string& name : names) {
    failures += logDroppedFile(folder.path(name).c_str(), name.c_str(), FrontEnd::kDialog,
                               trackBuffer, log);
  }
  // Runs once per drop, after the last file, and adds the "Complete." line and the separator.
  logDropEnd(log);
  testing::internal::GetCapturedStderr();
  return failures;
}

// Both drops go to one log, so the second must append to the first. A file that is no image counts
// as no failure; a wrong signature and a missing file count as one each.
TEST(DropLog, EveryFileGetsOneLineAndEveryDropItsSeparator) {
  TempFolder folder;
  writeFile(folder.path("GAME.DIM"), dimImage(0, {0}));
  writeFile(folder.path("readme.txt"), {'h', 'i'});
  writeFile(folder.path("DISK.DCP"), dcpImage(1, {2}));
  writeFile(folder.path("BAD.DIM"), dimImage(0, {0}, 1, "NONE"));
  const std::string first = std::string("GAME.DIM: Working...OK!\r\n") + "readme.txt" +
                            texts::kNotImageLine.cp932 + "\r\n" + "DISK.DCP: Working...OK!\r\n" +
                            "Complete.\r\n---------------------\r\n";
  // gone.dcu is never written. Its line stops after "Working..." because the log gets no reason
  // for a file that cannot be opened.
  const std::string second = std::string("BAD.DIM: Working...") + texts::kNotDim.cp932 + "\r\n" +
                             "gone.dcu: Working...\r\n" + "Complete.\r\n---------------------\r\n";

  DialogLikeLog log;
  EXPECT_EQ(drop(folder, {"GAME.DIM", "readme.txt", "DISK.DCP"}, log), 0);
  EXPECT_EQ(log.text(), first);
  // The log is shown when a conversion starts, before its result is known; readme.txt causes no
  // show. "DISK.DCP" has 8 bytes and ": Working..." has 12, so adding 20 cuts the text just before
  // "OK!".
  EXPECT_EQ(log.shown, (std::vector<std::string>{"GAME.DIM: Working...",
                                                 first.substr(0, first.find("DISK.DCP") + 20)}));
  EXPECT_EQ(drop(folder, {"BAD.DIM", "gone.dcu"}, log), 2);
  EXPECT_EQ(log.text(), first + second);
}

TEST(DropLog, TheDialogLogsTheCommandLineKindsAsNoImages) {
  TempFolder folder;
  const Bytes disk = rawDisk();
  writeFile(folder.path("GAME.D88"), d88Image(d88TracksOf(disk)));
  writeFile(folder.path("GAME.HDM"), disk);
  writeFile(folder.path("GAME.FDI"), fdiImage(disk));
  DialogLikeLog log;
  EXPECT_EQ(drop(folder, {"GAME.D88", "GAME.HDM", "GAME.FDI"}, log), 0);
  const std::string notImage = std::string(texts::kNotImageLine.cp932) + "\r\n";
  EXPECT_EQ(log.text(), "GAME.D88" + notImage + "GAME.HDM" + notImage + "GAME.FDI" + notImage +
                            "Complete.\r\n---------------------\r\n");
  EXPECT_TRUE(log.shown.empty());
  // The three sources share one base name, so this single check covers the output of each.
  EXPECT_FALSE(std::filesystem::exists(folder.path("GAME.xdf")));
}

TEST(DropLog, NamesFollowTheLastSeparatorThatIsNotPartOfACharacter) {
  const struct {
    const char* path;
    // Both slashes separate in both modes; what differs is whether bytes are paired. The bytes 83
    // 5C are one character in kCodePage932, but in kPlain the 5C is a backslash and the name
    // starts after it.
    PathBytes bytes;
    const char* name;
  } cases[] = {
      {"C:\\games\\GAME.DIM", PathBytes::kCodePage932, "GAME.DIM"},
      {"C:\\", PathBytes::kCodePage932, ""},
      // "ソフト.dim"
      {"C:\\\x83\x5c\x83\x74\x83\x67.dim", PathBytes::kCodePage932, "\x83\x5c\x83\x74\x83\x67.dim"},
      {"C:\\\x95\x5c\\a.dcp", PathBytes::kCodePage932, "a.dcp"},  // "表\a.dcp"
      {"C:\\disks\\folder", PathBytes::kCodePage932, "folder"},
      {"C:\\x\\\x83", PathBytes::kCodePage932, "\x83"},  // a lone lead byte at the end
      {"noseparator", PathBytes::kCodePage932, "noseparator"},
      {"C:/games\\sub/GAME.DIM", PathBytes::kCodePage932, "GAME.DIM"},
      {"disks/GAME.DIM", PathBytes::kPlain, "GAME.DIM"},
      {"a\\b/c\\GAME.DIM", PathBytes::kPlain, "GAME.DIM"},
      {"dir/", PathBytes::kPlain, ""},
      // "が/x.dim" in UTF-8: its last byte would be a lead byte in code page 932
      {"\xe3\x81\x8c/x.dim", PathBytes::kPlain, "x.dim"},
      {"\x83\x5c.dim", PathBytes::kPlain, ".dim"},
  };
  for (const auto& c : cases) EXPECT_STREQ(fileNameOf(c.path, c.bytes), c.name) << c.path;
}

TEST(LogText, AFullLogDropsItsOldestLinesSoTheNewestFit) {
  std::string store(LogText::kStoreSize, '\0');
  LogText log(store.data());
  std::string line;
  for (int i = 0; i < 2000; ++i) {
    line = "line " + std::to_string(i) + " of the log, long enough to fill it\r\n";
    // Appending in two pieces lets the store fill up in the middle of a line; the log must still
    // begin with a whole line.
    log.append(line.substr(0, 10).c_str());
    log.append(line.substr(10).c_str());
    // One byte of the store stays reserved for the terminating zero.
    ASSERT_LE(log.size(), LogText::kStoreSize - 1);
    ASSERT_EQ(std::string(log.text()).size(), log.size());
  }
  const std::string text = log.text();
  EXPECT_TRUE(text.starts_with("line ")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with("line 1999 of the log, long enough to fill it\r\n"));
  // No more is dropped than needed: the free room stays smaller than the last line, which is 46
  // bytes long.
  EXPECT_GT(log.size(), LogText::kStoreSize - 1 - line.size());

  // A single append larger than the store has no older lines to give up, so its own beginning is
  // cut and its last kStoreSize - 1 bytes remain.
  const std::string huge(LogText::kStoreSize + 10, 'x');
  log.append((huge + "END").c_str());
  EXPECT_EQ(log.size(), LogText::kStoreSize - 1);
  EXPECT_TRUE(std::string(log.text()).ends_with("xEND"));
}

}  // namespace
