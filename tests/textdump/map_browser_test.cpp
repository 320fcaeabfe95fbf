// Opens the map pages of the bundled example and of an image with a text no pointer
// reaches in a real headless browser (Debian's chromium), and checks the screenshot's
// colours at known places, the hover and that the page's script ran without an error.
// Without chromium the tests are skipped, saying so.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "png_pixels.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";

// The colours of the legend (textdump/map/page_parts.cpp).
constexpr uint32_t kUntouched = 0xD0D0D0;
constexpr uint32_t kTextLike = 0xF2C94C;
constexpr uint32_t kListed = 0x2D6CDF;
constexpr uint32_t kMissingCode = 0xF2994A;
constexpr uint32_t kPointer = 0x9B51E0;
constexpr uint32_t kCode = 0x27AE60;

std::string shellQuoted(const std::string& word) {
  std::string q = "'";
  for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

int run(const std::string& command) {
  int wait = std::system(command.c_str());
  return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

// What the page says once drawn: where the canvas lies and how it is laid out.
struct Layout {
  int left = 0, top = 0, margin = 0, rowHeight = 0, gap = 0, scale = 0, bytesPerPixel = 0;

  // The middle of the pixel that shows address, in the screenshot.
  std::pair<uint32_t, uint32_t> where(uint32_t address) const {
    int row = static_cast<int>(address / 0x10000);
    int x = left + margin + static_cast<int>(address % 0x10000) / bytesPerPixel * scale + scale / 2;
    int y = top + row * (rowHeight + gap) + rowHeight / 2;
    return {static_cast<uint32_t>(x), static_cast<uint32_t>(y)};
  }
};

class Browser {
 public:
  explicit Browser(const TempFolder& folder) : folder_(folder) {}

  // The page's DOM once its script has run, the page opened at url.
  std::string dom(const std::string& url) {
    std::string out = folder_.path("dom.html");
    EXPECT_EQ(run(command() + " --dump-dom " + shellQuoted(url) + " >" + shellQuoted(out) +
                  " 2>/dev/null"),
              0);
    return readFileBytes(out);
  }
  PngPixels screenshot(const std::string& url) {
    std::string shot = folder_.path("shot.png");
    EXPECT_EQ(run(command() + " --screenshot=" + shellQuoted(shot) + " " + shellQuoted(url) +
                  " >/dev/null 2>&1"),
              0);
    return readPng(readFileBytes(shot));
  }

 private:
  std::string command() {
    std::string profile = folder_.path("profile-" + std::to_string(++runs_));
    std::string c = std::string(kChromium) +
                    " --headless --disable-gpu --disable-quic --no-first-run"
                    " --disable-background-networking --disable-component-update --disable-sync"
                    " --hide-scrollbars --force-device-scale-factor=1 --window-size=1280,900"
                    " --user-data-dir=" +
                    shellQuoted(profile);
    if (geteuid() == 0) c += " --no-sandbox";  // root may not use the sandbox
    return "timeout 120 " + c;
  }

  const TempFolder& folder_;
  int runs_ = 0;
};

Layout layoutOf(const std::string& dom) {
  size_t at = dom.find("<p id=\"status\">");
  EXPECT_NE(at, std::string::npos);
  std::istringstream said(dom.substr(at + 15, 80));
  std::string word;
  Layout l;
  said >> word >> l.left >> l.top >> l.margin >> l.rowHeight >> l.gap >> l.scale >> l.bytesPerPixel;
  EXPECT_EQ(word, "drawn") << dom.substr(at, 200);
  return l;
}

std::string tipOf(const std::string& dom) {
  size_t at = dom.find("<p id=\"tip\">");
  if (at == std::string::npos) return "";
  size_t end = dom.find("</p>", at);
  return dom.substr(at + 12, end - at - 12);
}

void expectColours(const PngPixels& shot, const Layout& layout,
                   const std::vector<std::pair<uint32_t, uint32_t>>& expected) {
  for (const auto& [address, colour] : expected) {
    auto [x, y] = layout.where(address);
    ASSERT_LT(x, shot.width);
    ASSERT_LT(y, shot.height);
    EXPECT_EQ(shot.at(x, y), colour) << std::hex << "address " << address;
  }
}

class MapInBrowser : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kChromium)) GTEST_SKIP() << "SKIPPED - no " << kChromium;
  }
  // Runs textdump --map map.html DUMP_TEXT script.txt in the work folder.
  void runTextdump(int expectedStatus) {
    std::string command = "cd " + shellQuoted(folder_.path()) + " && " +
                          shellQuoted(TEXTDUMP_PROGRAM) +
                          " --map map.html DUMP_TEXT script.txt </dev/null >stdout.txt";
    ASSERT_EQ(run(command), expectedStatus);
  }
  std::string url(const std::string& hash = "") {
    return "file://" + fs::absolute(folder_.path("map.html")).string() + hash;
  }

  TempFolder folder_;
  Browser browser_{folder_};
};

// Makes the example's image in the work folder.
void writeExample(const TempFolder& folder) {
  for (const char* name : {"script.txt", "table.tbl", "rewind.txt"}) {
    fs::copy(fs::path(TEXTDUMP_EXAMPLE_DIR) / name, folder.path(name));
  }
  ASSERT_EQ(run(shellQuoted(HEXBYTES_PROGRAM) + " " +
                shellQuoted((fs::path(TEXTDUMP_EXAMPLE_DIR) / "game.bin.hex").string()) + " " +
                shellQuoted(folder.path("game.bin"))),
            0);
}

TEST_F(MapInBrowser, TheExampleShowsItsTableTextsCodeBlockAndMissingCodesAndTheHoverShowsTheText) {
  ASSERT_NO_FATAL_FAILURE(writeExample(folder_));
  ASSERT_NO_FATAL_FAILURE(runTextdump(255));  // the example holds codes its table lacks
  std::string dom = browser_.dom(url("#at=100"));
  Layout layout = layoutOf(dom);
  EXPECT_EQ(layout.bytesPerPixel, 1);
  EXPECT_NE(dom.find("<td>bytes listed</td><td>88 in 4 texts</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td>pointers</td><td>5 (10 bytes)</td>"), std::string::npos);
  EXPECT_NE(dom.find("<td>codes the table lacks</td><td>3</td>"), std::string::npos);
  std::string tip = tipOf(dom);
  EXPECT_NE(tip.find("greeting"), std::string::npos) << tip;
  EXPECT_NE(tip.find("\xE3\x82\x88\xE3\x81\x86\xE3\x81\x93\xE3\x81\x9D"), std::string::npos)
      << tip;  // the text's first characters, from Shift_JIS through the table
  PngPixels shot = browser_.screenshot(url());
  expectColours(shot, layout,
                {{0x00, kUntouched},
                 {0x10, kPointer},  // the pointer table: three 16-bit offsets
                 {0x15, kPointer},
                 {0x16, kUntouched},
                 {0x100, kListed},  // greeting
                 {0x122, kListed},
                 {0x130, kListed},  // menu
                 {0x159, kListed},  // farewell, with codes its table lacks
                 {0x15A, kMissingCode},
                 {0x15B, kMissingCode},
                 {0x15C, kListed},
                 {0x161, kMissingCode},
                 {0x162, kMissingCode},
                 {0x163, kListed},
                 {0x182, kListed},  // status
                 {0x1C1, kCode},    // the code block of the rewind file
                 {0x200, kPointer},
                 {0x205, kPointer},
                 {0x207, kUntouched}});
}

TEST_F(MapInBrowser, ATextNoPointerReachesIsShownAsAGuess) {
  std::string image(0x100, '\0');
  image.replace(0x00, 2, std::string("\x20\x00", 2));
  image.replace(0x20, 5, std::string("ABAB\0", 5));
  image.replace(0x60, 5, std::string("BABA\0", 5));
  writeFileBytes(folder_.path("game.bin"), image);
  writeFileBytes(folder_.path("table.tbl"), "41=A\n42=B\n00=<END>\n");
  writeFileBytes(folder_.path("script.txt"),
                 "OUT_TEXT out.txt\nLOAD_ROM game.bin\nLOAD_TABLE table.tbl\n"
                 "BASE_SET FFFFFFFF 2 2\nRAW 0 20 first\nDUMP x\n");
  ASSERT_NO_FATAL_FAILURE(runTextdump(0));
  std::string dom = browser_.dom(url("#at=62"));
  Layout layout = layoutOf(dom);
  EXPECT_NE(dom.find("<td>text-like bytes left (a guess)</td><td>5</td>"), std::string::npos);
  EXPECT_NE(tipOf(dom).find("text-like, no pointer reached it (a guess)"), std::string::npos)
      << tipOf(dom);
  PngPixels shot = browser_.screenshot(url());
  expectColours(shot, layout,
                {{0x00, kPointer},
                 {0x01, kPointer},
                 {0x02, kUntouched},
                 {0x20, kListed},
                 {0x24, kListed},
                 {0x25, kUntouched},
                 {0x60, kTextLike},
                 {0x64, kTextLike},
                 {0x65, kUntouched}});
}

// The draft of FIND_POINTERS on the example finds its table and the texts it names.
TEST_F(MapInBrowser, TheDraftOfTheExampleShowsWhatItFound) {
  ASSERT_NO_FATAL_FAILURE(writeExample(folder_));
  ASSERT_EQ(run("cd " + shellQuoted(folder_.path()) + " && " + shellQuoted(TEXTDUMP_PROGRAM) +
                " FIND_POINTERS game.bin table.tbl --map map.html >draft.txt 2>/dev/null"),
            0);
  Layout layout = layoutOf(browser_.dom(url()));
  PngPixels shot = browser_.screenshot(url());
  expectColours(shot, layout, {{0x00, kUntouched}, {0x10, kPointer}, {0x100, kListed}});
}

}  // namespace
