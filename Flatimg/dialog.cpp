// The Windows front end: one modal dialog that takes files dropped from the shell,
// converts the images among them and keeps a running log of every drop in its edit box.
// It speaks to Windows through the Unicode calls, so that its texts and every dropped
// name show the same on any system language; the log is kept in UTF-8, as the paths are.
#include <windows.h>
// shellapi.h builds on windows.h
#include <shellapi.h>

#include "flatimg.h"
#include "resource.h"
#include "win32_wide.h"

namespace {

LogText* logText = nullptr;
// The log as UTF-16 for its edit box, of as many characters as the log has bytes: UTF-8
// never takes fewer bytes than UTF-16 takes characters.
wchar_t* shownLog = nullptr;

// Shows the whole log with the caret and the view at its end, where the newest line is,
// and paints it at once: the dialog pumps no messages while a conversion runs.
void showLog(HWND dialog) {
  const int shown = MultiByteToWideChar(CP_UTF8, 0, logText->text(), -1, shownLog,
                                        static_cast<int>(LogText::kStoreSize));
  shownLog[shown > 0 ? shown - 1 : 0] = L'\0';
  SetDlgItemTextW(dialog, IDC_LOG, shownLog);
  HWND box = GetDlgItem(dialog, IDC_LOG);
  const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(box));
  SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(box, EM_SCROLLCARET, 0, 0);
  UpdateWindow(box);
}

class DialogLog final : public LogSink {
 public:
  explicit DialogLog(HWND dialog) : dialog_(dialog) {}
  void name(const char* fileName) override { logText->append(fileName); }
  void text(const Text& text) override { logText->append(text.utf8); }
  void endLine() override { logText->append("\r\n"); }
  void show() override { showLog(dialog_); }

 private:
  HWND dialog_;
};

// A dropped path as UTF-8, in a block of its own length; nullptr when memory runs out.
char* droppedPath(HDROP drop, UINT index) {
  const UINT length = DragQueryFileW(drop, index, nullptr, 0);
  auto* wide = static_cast<wchar_t*>(portAllocate((length + 1) * sizeof(wchar_t)));
  if (wide == nullptr) return nullptr;
  wide[0] = L'\0';
  DragQueryFileW(drop, index, wide, length + 1);
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  auto* path = static_cast<char*>(portAllocate(size > 0 ? static_cast<std::size_t>(size) : 1));
  if (path != nullptr) {
    path[0] = '\0';
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, path, size, nullptr, nullptr);
  }
  portFree(wide);
  return path;
}

// Logs and converts every file of the drop. Each path is taken whole, in a buffer of its
// own length. The log is shown before each conversion and at the end of the drop. Showing
// it after every line as well would change nothing that can be seen, since nothing is
// painted between one file and the next, but would lay out the whole log once per file.
void convertDrop(HWND window, HDROP drop) {
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  auto* trackBuffer = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (trackBuffer == nullptr) {
    portShowFailure("", texts::kCannotAllocate.cp932);
    return;
  }
  DialogLog log(window);
  for (UINT i = 0; i < count; ++i) {
    char* path = droppedPath(drop, i);
    if (path == nullptr) {
      portShowFailure("", texts::kCannotAllocate.cp932);
      break;
    }
    logDroppedFile(path, fileNameOf(path, PathBytes::kPlain), FrontEnd::kDialog, trackBuffer, log);
    portFree(path);
  }
  logDropEnd(log);
  showLog(window);
  portFree(trackBuffer);
}

}  // namespace

// The shell's memory of the drop is given back once the drop is done.
void OnDropFiles(HWND window, HDROP drop) {
  convertDrop(window, drop);
  DragFinish(drop);
}

INT_PTR CALLBACK MainDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      portSetMessageOwner(window);
      SetDlgItemTextW(window, IDC_LOG, wideOf(texts::kBanner.utf8, CP_UTF8).c_str());
      return TRUE;
    case WM_COMMAND:
      if (wParam == IDC_QUIT) PostQuitMessage(0);
      return TRUE;
    case WM_CLOSE:
    case WM_DESTROY:
      PostQuitMessage(0);
      return TRUE;
    case WM_DROPFILES:
      OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
      return TRUE;
    default:
      return FALSE;
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*show*/) {
  auto* store = static_cast<char*>(LocalAlloc(LPTR, LogText::kStoreSize));
  auto* shown = static_cast<wchar_t*>(LocalAlloc(LPTR, LogText::kStoreSize * sizeof(wchar_t)));
  if (store == nullptr || shown == nullptr) {
    portShowFailure("", texts::kCannotAllocate.cp932);
    LocalFree(shown);
    LocalFree(store);
    return 1;
  }
  LogText log(store);
  logText = &log;
  shownLog = shown;
  DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, MainDialogProc, 0);
  logText = nullptr;
  shownLog = nullptr;
  LocalFree(shown);
  LocalFree(store);
  return 0;
}
