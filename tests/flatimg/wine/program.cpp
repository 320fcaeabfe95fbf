/*
 * Runs a dialog program as a separate process and drives it from outside through window messages
 * and memory written into it. The constructor starts the process and polls for its dialog, and the
 * later calls work on that process handle and dialog window. A drop is posted to the dialog, then
 * its effect is awaited by polling the log text or looking for a second dialog. Waiting for
 * windows and log lines is done by polling, waiting for the process by its handle.
 */
#include "program.h"

#include <shlobj.h>

#include <cstring>

namespace {

constexpr DWORD kPollMs = 50;

// Carries the criteria into the EnumWindows callback and the match back out; found stays null when
// nothing fits.
struct Search {
  DWORD processId;
  HWND exclude;
  HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // A longer class name is cut to 15 characters, so it cannot be mistaken for the short one
  // compared below.
  char className[16] = "";
  GetClassNameA(window, className, sizeof className);
  if (owner == search->processId && window != search->exclude && IsWindowVisible(window) &&
      std::strcmp(className, "#32770") == 0) {
    search->found = window;
    // FALSE ends the enumeration, so the first match is kept.
    return FALSE;
  }
  return TRUE;
}

// A visible dialog-class window of the process other than exclude, waiting up to timeoutMs.
HWND findDialog(DWORD processId, HWND exclude, DWORD timeoutMs) {
  // The look comes before the timeout check, so a timeout of 0 still looks once; 120 looks at 0,
  // 50, 100 and 150 ms of sleep.
  for (DWORD waited = 0;; waited += kPollMs) {
    Search search{processId, exclude, nullptr};
    EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr || waited >= timeoutMs) return search.found;
    Sleep(kPollMs);
  }
}

std::size_t countOf(const std::wstring& text, const std::wstring& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

const std::wstring kSeparatorLine = L"---------------------\r\n";

}  // namespace

Program::Program(const std::string& exe) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // The quotes keep a path with spaces together as the first argument.
  std::string commandLine = "\"" + exe + "\"";
  if (!CreateProcessA(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process_)) {
    return;
  }
  // No dialog is known yet, so none is excluded. On a timeout dialog_ stays null while the process
  // handles are still held for the destructor.
  dialog_ = findDialog(process_.dwProcessId, nullptr, 60000);
}

Program::~Program() {
  if (process_.hProcess == nullptr) return;
  if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_.hProcess, 99);
    // TerminateProcess only starts the ending, so the wait gives the process up to five seconds to
    // be gone.
    WaitForSingleObject(process_.hProcess, 5000);
  }
  CloseHandle(process_.hThread);
  CloseHandle(process_.hProcess);
}

std::wstring windowText(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  // The buffer has room for the final NUL, which the returned count leaves out. The length asked
  // for beforehand can be larger than the text, so the count decides the final size.
  const LRESULT got =
      SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::wstring Program::logText() const {
  return windowText(item(1002));
}

std::string Program::logBytes() const {
  HWND box = item(1002);
  const LRESULT length = SendMessageA(box, WM_GETTEXTLENGTH, 0, 0);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  const LRESULT got =
      SendMessageA(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

// The shell hands a drop over as a DROPFILES block followed by the paths, each ended by a
// NUL and the list by one more, in memory of the receiving process. A fixed block is a
// plain pointer to its memory, so the block is written straight into the program.
template <typename Char>
bool Program::dropList(const std::vector<std::basic_string<Char>>& paths, bool expectBox) {
  std::basic_string<Char> list;
  // The paths "a" and "bc" become a, NUL, b, c, NUL, and the line below adds the closing NUL: six
  // characters.
  for (const auto& path : paths) list.append(path).push_back(Char{0});
  list.push_back(Char{0});
  const std::size_t listBytes = list.size() * sizeof(Char);
  std::vector<char> block(sizeof(DROPFILES) + listBytes);
  DROPFILES header = {};
  // The offset of the list from the start of the block, not a pointer, so it holds in the other
  // process too.
  header.pFiles = sizeof(DROPFILES);
  header.pt = {20, 40};
  header.fNC = FALSE;
  header.fWide = sizeof(Char) == sizeof(wchar_t) ? TRUE : FALSE;
  std::memcpy(block.data(), &header, sizeof header);
  std::memcpy(block.data() + sizeof header, list.data(), listBytes);
  void* remote = VirtualAllocEx(process_.hProcess, nullptr, block.size(), MEM_COMMIT | MEM_RESERVE,
                                PAGE_READWRITE);
  if (remote == nullptr ||
      !WriteProcessMemory(process_.hProcess, remote, block.data(), block.size(), nullptr)) {
    return false;
  }
  // Counted before the post, or a quick program's new separator would be taken for an old one and
  // the wait would run out.
  const std::size_t before = countOf(logText(), kSeparatorLine);
  // Posting returns at once; sending would block here for as long as the handler keeps a message
  // box open.
  PostMessageA(dialog_, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
  for (DWORD waited = 0; waited < 30000; waited += kPollMs) {
    if (expectBox ? messageBox(0) != nullptr : countOf(logText(), kSeparatorLine) > before) {
      return true;
    }
    Sleep(kPollMs);
  }
  return false;
}

bool Program::drop(const std::vector<std::string>& paths, bool expectBox) {
  return dropList(paths, expectBox);
}

bool Program::drop(const std::vector<std::wstring>& paths, bool expectBox) {
  return dropList(paths, expectBox);
}

HWND Program::messageBox(DWORD timeoutMs) const {
  // Message boxes share the dialog class, so the main dialog has to be excluded by its handle.
  return findDialog(process_.dwProcessId, dialog_, timeoutMs);
}

bool Program::endsWithZero(DWORD timeoutMs) {
  if (WaitForSingleObject(process_.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
  // Starts as a failure value; a process still running at the timeout has already returned false.
  DWORD code = 1;
  return GetExitCodeProcess(process_.hProcess, &code) && code == 0;
}

bool Program::running() const {
  return WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT && IsWindow(dialog_);
}

std::string windowsPath(const std::string& path) {
  // "/tmp/a" becomes "Z:\tmp\a"; a relative "a/b" gets no drive and becomes "a\b".
  std::string windows = path.starts_with("/") ? "Z:" + path : path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}
