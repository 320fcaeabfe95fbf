// Plays the user and the shell for Flatimg.exe under Wine, one scenario per run:
//   flatimg_dialog_harness SCENARIO FLATIMG.EXE WORK_FOLDER
// Exits with 0 when the scenario passed; says what went wrong otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "check.h"
#include "flatimg.h"
#include "image_files.h"
#include "picture.h"
#include "program.h"
#include "template_bytes.h"

namespace {

constexpr DWORD kExitMs = 30000;
const std::wstring kBlockEnd = L"Complete.\r\n---------------------\r\n";

std::string utf8(const std::wstring& text) {
  std::string out(text.size() * 3 + 1, '\0');
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// Compares a window's text with the expected one and shows both when they differ.
bool same(const std::wstring& actual, const std::wstring& expected) {
  if (actual == expected) return true;
  std::fputs(("expected: [" + utf8(expected) + "]\nactual:   [" + utf8(actual) + "]\n").c_str(),
             stderr);
  return false;
}

BOOL CALLBACK matchText(HWND child, LPARAM wanted) {
  return windowText(child) == *reinterpret_cast<const std::wstring*>(wanted) ? FALSE : TRUE;
}

bool hasChildWithText(HWND window, const std::wstring& text) {
  return !EnumChildWindows(window, matchText, reinterpret_cast<LPARAM>(&text));
}

struct Setting {
  std::string exe;
  std::string folder;  // Windows form, ending in a backslash
  std::string path(const std::string& name) const { return folder + name; }
};

// The names in the work folder, sorted.
std::vector<std::string> namesIn(const Setting& s) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found = {};
  HANDLE search = FindFirstFileA(s.path("*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

void bannerBeforeTheFirstDrop(const Setting& s) {
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(same(program.logText(),
             L"Flatimg v1.02 / Nov 13 1999\r\nここにイメージファイルをドロップしてください"));
  CHECK(windowText(program.dialog()) == L"Flatimg");
  CHECK(windowText(program.item(1001)) == L"終了");
  CHECK(GetWindowLongW(program.dialog(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES);
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

void dropsAreLoggedBlockByBlock(const Setting& s) {
  writeFile(s.path("GAME.DIM"), dimImage(0, {0, 7}));
  writeFile(s.path("readme.txt"), {'h', 'i'});
  writeFile(s.path("DISK.DCP"), dcpImage(1, {3}));
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop({s.path("GAME.DIM"), s.path("readme.txt"), s.path("DISK.DCP")}));
  const std::wstring first =
      L"GAME.DIM: Working...OK!\r\n"
      L"readme.txt: イメージファイルではありません\r\n"
      L"DISK.DCP: Working...OK!\r\n" +
      kBlockEnd;
  CHECK(same(program.logText(), first));
  const std::string firstBytes = std::string("GAME.DIM: Working...OK!\r\nreadme.txt") +
                                 texts::kNotImageLine.cp932 +
                                 "\r\nDISK.DCP: Working...OK!\r\n"
                                 "Complete.\r\n---------------------\r\n";
  CHECK(program.logBytes() == firstBytes);
  CHECK(readFile(s.path("GAME.xdf")) == expectedXdf({0, 7}));
  CHECK(readFile(s.path("DISK.xdf")) == expectedXdf({3}));

  // "ソフト.d2f": the second byte of its first character is 0x5C, which is no separator.
  const std::string softD2f = s.path("\x83\x5c\x83\x74\x83\x67.d2f");
  writeFile(s.path("BAD.DIM"), dimImage(0, {}, 0, "NONE"));
  writeFile(softD2f, Bytes(128, 0));
  // A container that only the command line reads is no image here.
  writeFile(s.path("DISK2.D88"), d88Image(d88TracksOf(rawDisk())));
  CHECK(program.drop({s.path("BAD.DIM"), softD2f, s.path("DISK2.D88")}));
  CHECK(same(program.logText(), first + L"BAD.DIM: Working....dimファイルではありません\r\n" +
                                    L"ソフト.d2f: Working...リードエラー！\r\n" +
                                    L"DISK2.D88: イメージファイルではありません\r\n" + kBlockEnd));
  CHECK(GetFileAttributesA(s.path("DISK2.xdf").c_str()) == INVALID_FILE_ATTRIBUTES);
  PostMessageA(program.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0);  // the close box
  CHECK(program.endsWithZero(kExitMs));
}

// Drops the one file and checks the owned box that comes up with message and the line
// that stops at ": Working..."; whileOpen runs before the box is closed.
void dropGivesABox(Program& program, const Setting& s, const std::string& name,
                   const std::wstring& message, const std::function<void()>& whileOpen) {
  CHECK(program.drop({s.path(name)}, true));
  HWND box = program.messageBox(0);
  CHECK(GetWindow(box, GW_OWNER) == program.dialog());
  CHECK(!IsWindowEnabled(program.dialog()));
  CHECK(windowText(box) == L"Flatimg");
  CHECK(hasChildWithText(box, message));
  const std::wstring line(name.begin(), name.end());
  CHECK(same(program.logText(), line + L": Working..."));
  whileOpen();
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 200 && !program.logText().ends_with(kBlockEnd); ++i) Sleep(50);
  CHECK(same(program.logText(), line + L": Working...\r\n" + kBlockEnd));
}

void anUnopenableSourceIsShownInAnOwnedBox(const Setting& s) {
  writeFile(s.path("held.dim"), dimImage(0, {}));
  // Held open for writing by this program, so Flatimg may not open it for reading.
  HANDLE held = CreateFileA(s.path("held.dim").c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  CHECK(held != INVALID_HANDLE_VALUE);
  Program program(s.exe);
  CHECK(program.ok());
  dropGivesABox(program, s, "held.dim", L"cannot open file", [] {});
  CHECK(checkFailures() == 0);
  CHECK(GetFileAttributesA(s.path("held.xdf").c_str()) == INVALID_FILE_ATTRIBUTES);
  CloseHandle(held);
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// The source is closed before the box comes up: while it is open, others may write it.
void anUncreatableOutputIsShownOnceTheSourceIsClosed(const Setting& s) {
  writeFile(s.path("stuck.dim"), dimImage(0, {}));
  CHECK(CreateDirectoryA(s.path("stuck.xdf").c_str(), nullptr));
  Program program(s.exe);
  CHECK(program.ok());
  bool writable = false;
  dropGivesABox(program, s, "stuck.dim", L"cannot create file", [&] {
    HANDLE source =
        CreateFileA(s.path("stuck.dim").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    writable = source != INVALID_HANDLE_VALUE;
    if (writable) CloseHandle(source);
  });
  CHECK(checkFailures() == 0);
  CHECK(writable);
  CHECK((namesIn(s) == std::vector<std::string>{"stuck.dim", "stuck.xdf"}));
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// A path longer than the 255 bytes of a fixed buffer (but of fewer characters than
// Windows allows, thanks to its double-byte folder names) is taken whole.
void aLongPathIsTakenWhole(const Setting& s) {
  const std::string name = "GAME.DIM";
  std::string path = s.folder;
  CHECK(path.size() + name.size() < 200);
  for (std::size_t left = 268 - path.size() - name.size(); left > 0;) {
    const std::size_t take = left > 122 ? 120 : left - 1;  // bytes of one folder's name
    std::string folder = take % 2 == 1 ? "a" : "";
    while (folder.size() < take) folder += "\x83\x41";  // "ア"
    path += folder;
    CHECK(CreateDirectoryA(path.c_str(), nullptr));
    path += "\\";
    left -= take + 1;
  }
  path += name;
  CHECK(path.size() == 268);
  writeFile(path, dimImage(0, {2, 3}));
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop({path}));
  CHECK(same(program.logText(), L"GAME.DIM: Working...OK!\r\n" + kBlockEnd));
  CHECK(readFile(path.substr(0, path.size() - 3) + "xdf") == expectedXdf({2, 3}));
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// A source that ends inside a stored track leaves the earlier xdf of its name as it was,
// and no new file behind.
void aFailedConversionKeepsAnEarlierImage(const Setting& s) {
  Bytes cut = dcpImage(1, {0, 1, 2});
  cut.resize(cut.size() - 1);
  writeFile(s.path("DISK.DCP"), cut);
  const Bytes earlier(5000, 0x5A);
  writeFile(s.path("DISK.xdf"), earlier);
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop({s.path("DISK.DCP")}));
  CHECK(same(program.logText(), L"DISK.DCP: Working...リードエラー！\r\n" + kBlockEnd));
  CHECK(readFile(s.path("DISK.xdf")) == earlier);
  CHECK((namesIn(s) == std::vector<std::string>{"DISK.DCP", "DISK.xdf"}));
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// The source still open while its image replaces the xdf's name, which here is a hard
// link of the source itself: the source keeps its bytes under its own name.
void aHardLinkOfTheSourceIsReplaced(const Setting& s) {
  const Bytes source = dimImage(0, {1});
  writeFile(s.path("LINKED.DIM"), source);
  CHECK(CreateHardLinkA(s.path("LINKED.xdf").c_str(), s.path("LINKED.DIM").c_str(), nullptr));
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop({s.path("LINKED.DIM")}));
  CHECK(same(program.logText(), L"LINKED.DIM: Working...OK!\r\n" + kBlockEnd));
  CHECK(readFile(s.path("LINKED.xdf")) == expectedXdf({1}));
  CHECK(readFile(s.path("LINKED.DIM")) == source);
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

std::wstring wideOf(const std::string& systemBytes) {
  std::wstring text(systemBytes.size(), L'\0');
  const int size =
      MultiByteToWideChar(CP_ACP, 0, systemBytes.data(), static_cast<int>(systemBytes.size()),
                          text.data(), static_cast<int>(text.size()));
  text.resize(static_cast<std::size_t>(size));
  return text;
}

bool writeWide(const std::wstring& path, const Bytes& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return ok && written == bytes.size();
}

// The folder that holds the work folders of every scenario: the pictures of one run are
// kept there for the run under the other system language.
std::string sessionFolder(const Setting& s) {
  const std::string work = s.folder.substr(0, s.folder.size() - 1);
  return work.substr(0, work.find_last_of('\\') + 1);
}

// Files with Japanese names whose lines are Japanese, dropped as a Unicode shell drops
// them: the log and the button must read the same, pixel for pixel, whatever the system's
// code page. The run under the Japanese one keeps its pictures for the other to compare.
void looksTheSameOnAnySystem(const Setting& s, bool japanese) {
  CHECK((GetACP() == 932) == japanese);
  const std::wstring folder = wideOf(s.folder);
  Bytes cut = dcpImage(1, {0, 1});
  cut.resize(cut.size() - 1);
  CHECK(writeWide(folder + L"ゲーム.DIM", dimImage(0, {0})));
  CHECK(writeWide(folder + L"読んでね.txt", {'h', 'i'}));
  CHECK(writeWide(folder + L"ソフト.dim", dimImage(0, {}, 0, "NONE")));
  CHECK(writeWide(folder + L"ディスク.DCP", cut));
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop(std::vector<std::wstring>{folder + L"ゲーム.DIM", folder + L"読んでね.txt",
                                               folder + L"ソフト.dim", folder + L"ディスク.DCP"}));
  CHECK(same(program.logText(),
             L"ゲーム.DIM: Working...OK!\r\n"
             L"読んでね.txt: イメージファイルではありません\r\n"
             L"ソフト.dim: Working....dimファイルではありません\r\n"
             L"ディスク.DCP: Working...リードエラー！\r\n" +
                 kBlockEnd));
  CHECK(windowText(program.item(1001)) == L"終了");
  CHECK(GetFileAttributesW((folder + L"ゲーム.xdf").c_str()) != INVALID_FILE_ATTRIBUTES);
  Sleep(500);  // let the last paint land
  const std::string log = pictureOf(program.item(1002));
  const std::string button = pictureOf(program.item(1001));
  CHECK(!log.empty() && !button.empty());
  const std::string kept = sessionFolder(s) + "looks-japanese-";
  const std::string mine = sessionFolder(s) + (japanese ? "looks-japanese-" : "looks-western-");
  writeFile(mine + "log.bmp", Bytes(log.begin(), log.end()));
  writeFile(mine + "button.bmp", Bytes(button.begin(), button.end()));
  if (!japanese) {
    CHECK(readFile(kept + "log.bmp") == Bytes(log.begin(), log.end()));
    CHECK(readFile(kept + "button.bmp") == Bytes(button.begin(), button.end()));
  }
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// Keys reach the dialog as the keyboard delivers them: to the focused button.
void key(const Program& program, UINT message, WPARAM virtualKey, bool altDown) {
  const LPARAM flags = 1 | (altDown ? (1 << 29) : 0);
  PostMessageA(program.item(1001), message, virtualKey, flags);
  PostMessageA(program.item(1001), message + 1, virtualKey, flags | (3 << 30));
}

void endsBy(const Setting& s, const std::function<void(Program&)>& action) {
  Program program(s.exe);
  CHECK(program.ok());
  action(program);
  CHECK(program.endsWithZero(kExitMs));
}

void escapeDoesNothing(const Setting& s) {
  Program program(s.exe);
  CHECK(program.ok());
  key(program, WM_KEYDOWN, VK_ESCAPE, false);
  Sleep(1500);
  CHECK(program.running());
  CHECK(IsWindowVisible(program.dialog()));
  key(program, WM_KEYDOWN, VK_RETURN, false);
  CHECK(program.endsWithZero(kExitMs));
}

void resourcesAreAsDesigned(const Setting& s) {
  HMODULE module = LoadLibraryExA(s.exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  CHECK(module != nullptr);
  const WORD english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  HRSRC dialog = FindResourceExA(module, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(101), english);
  CHECK(dialog != nullptr);
  const auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, dialog)));
  const std::string actual(reinterpret_cast<const char*>(bytes), SizeofResource(module, dialog));
  CHECK(actual == expectedDialogTemplate());
  HRSRC group = FindResourceExA(module, MAKEINTRESOURCEA(14), MAKEINTRESOURCEA(102), english);
  CHECK(group != nullptr);
  const auto* icons = static_cast<const unsigned char*>(LockResource(LoadResource(module, group)));
  CHECK(SizeofResource(module, group) == 6 + 14);
  CHECK(icons[4] == 1 && icons[5] == 0);                      // one image
  CHECK(icons[6] == 32 && icons[7] == 32 && icons[8] == 16);  // 32 x 32, 16 colours
}

// A log past its store drops its oldest lines, keeps whole lines and shows its end. The
// store holds the log in UTF-8, as the program keeps it.
void aFullLogKeepsTheNewestLines(const Setting& s) {
  Program program(s.exe);
  CHECK(program.ok());
  std::vector<std::string> notes;
  for (int i = 0; i < 300; ++i) {
    notes.push_back(s.path("note number " + std::to_string(1000 + i) + " of a long drop.txt"));
  }
  CHECK(program.drop(notes));
  CHECK(program.drop(notes));
  const std::string stored = utf8(program.logText());
  CHECK(stored.size() <= 32767);
  CHECK(stored.size() > 32767 - 200);
  const std::string bytes = program.logBytes();
  CHECK(bytes.starts_with("note number "));
  CHECK(bytes.ends_with(std::string("note number 1299 of a long drop.txt") +
                        texts::kNotImageLine.cp932 + "\r\nComplete.\r\n---------------------\r\n"));
  HWND box = program.item(1002);
  DWORD start = 0;
  DWORD end = 0;
  SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  CHECK(start == end && end == program.logText().size());
  const LRESULT lines = SendMessageA(box, EM_GETLINECOUNT, 0, 0);
  CHECK(SendMessageA(box, EM_GETFIRSTVISIBLELINE, 0, 0) > lines - 20);
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

// Not a check: drops the example files, then writes the dialog's place on the screen to
// WORK_FOLDER\ready and keeps it open until WORK_FOLDER\done appears (or a minute has
// passed), so that a picture can be taken.
void showcase(const Setting& s) {
  writeFile(s.path("GAME.DIM"), dimImage(0, {0}));
  writeFile(s.path("readme.txt"), {'h', 'i'});
  writeFile(s.path("DISK.DCP"), dcpImage(1, {0}));
  Program program(s.exe);
  CHECK(program.ok());
  CHECK(program.drop({s.path("GAME.DIM"), s.path("readme.txt"), s.path("DISK.DCP")}));
  RECT place = {};
  GetWindowRect(program.dialog(), &place);
  const std::string geometry = std::to_string(place.right - place.left) + "x" +
                               std::to_string(place.bottom - place.top) + "+" +
                               std::to_string(place.left) + "+" + std::to_string(place.top);
  writeFile(s.path("ready"), Bytes(geometry.begin(), geometry.end()));
  for (int i = 0; i < 1200 && GetFileAttributesA(s.path("done").c_str()) == INVALID_FILE_ATTRIBUTES;
       ++i) {
    Sleep(50);
  }
  PostMessageA(program.item(1001), BM_CLICK, 0, 0);
  CHECK(program.endsWithZero(kExitMs));
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::function<void(const Setting&)>> scenarios = {
      {"banner", bannerBeforeTheFirstDrop},
      {"drops", dropsAreLoggedBlockByBlock},
      {"unopenable", anUnopenableSourceIsShownInAnOwnedBox},
      {"uncreatable", anUncreatableOutputIsShownOnceTheSourceIsClosed},
      {"longpath", aLongPathIsTakenWhole},
      {"keepsearlier", aFailedConversionKeepsAnEarlierImage},
      {"hardlink", aHardLinkOfTheSourceIsReplaced},
      {"looksjapanese", [](const Setting& s) { looksTheSameOnAnySystem(s, true); }},
      {"lookswestern", [](const Setting& s) { looksTheSameOnAnySystem(s, false); }},
      {"button",
       [](const Setting& s) {
         endsBy(s, [](Program& p) { PostMessageA(p.item(1001), BM_CLICK, 0, 0); });
       }},
      {"enter",
       [](const Setting& s) {
         endsBy(s, [](Program& p) { key(p, WM_KEYDOWN, VK_RETURN, false); });
       }},
      {"closebox",
       [](const Setting& s) {
         endsBy(s, [](Program& p) { PostMessageA(p.dialog(), WM_SYSCOMMAND, SC_CLOSE, 0); });
       }},
      {"altf4",
       [](const Setting& s) { endsBy(s, [](Program& p) { key(p, WM_SYSKEYDOWN, VK_F4, true); }); }},
      {"escape", escapeDoesNothing},
      {"fulllog", aFullLogKeepsTheNewestLines},
      {"resources", resourcesAreAsDesigned},
      {"showcase", showcase},
  };
  if (argc != 4 || scenarios.count(argv[1]) == 0) {
    std::fputs("usage: flatimg_dialog_harness SCENARIO FLATIMG.EXE WORK_FOLDER\n", stderr);
    return 2;
  }
  std::string folder = windowsPath(argv[3]);
  if (!folder.ends_with("\\")) folder.push_back('\\');
  scenarios.at(argv[1])(Setting{windowsPath(argv[2]), folder});
  return checkFailures() == 0 ? 0 : 1;
}
