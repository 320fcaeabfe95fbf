// The Windows front end: one modal dialog that takes files dropped from the shell,
// converts the images among them and keeps a running log of every drop in its edit box.
#include <windows.h>
// shellapi.h builds on windows.h
#include <shellapi.h>

#include "flatimg.h"
#include "resource.h"

namespace {

LogText* logText = nullptr;

// Shows the whole log with the caret and the view at its end, where the newest line is,
// and paints it at once: the dialog pumps no messages while a conversion runs.
void showLog(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_LOG, logText->text());
  HWND box = GetDlgItem(dialog, IDC_LOG);
  const WPARAM end = static_cast<WPARAM>(GetWindowTextLengthW(box));
  SendMessageA(box, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageA(box, EM_SCROLLCARET, 0, 0);
  UpdateWindow(box);
}

class DialogLog final : public LogSink {
 public:
  explicit DialogLog(HWND dialog) : dialog_(dialog) {}
  void name(const char* fileName) override { logText->append(fileName); }
  void text(const Text& text) override { logText->append(text.cp932); }
  void endLine() override { logText->append("\r\n"); }
  void show() override { showLog(dialog_); }

 private:
  HWND dialog_;
};

// Logs and converts every file of the drop. Each path is taken whole, in a buffer of its
// own length. The log is shown before each conversion and at the end of the drop. Showing
// it after every line as well would change nothing that can be seen, since nothing is
// painted between one file and the next, but would lay out the whole log once per file.
void convertDrop(HWND window, HDROP drop) {
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  auto* trackBuffer = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (trackBuffer == nullptr) {
    portShowFailure("", texts::kCannotAllocate.cp932);
    return;
  }
  DialogLog log(window);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    auto* path = static_cast<char*>(portAllocate(length + 1));
    if (path == nullptr) {
      portShowFailure("", texts::kCannotAllocate.cp932);
      break;
    }
    path[0] = '\0';
    DragQueryFileA(drop, i, path, length + 1);
    logDroppedFile(path, fileNameOf(path, PathBytes::kCodePage932), FrontEnd::kDialog, trackBuffer,
                   log);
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
      SetDlgItemTextA(window, IDC_LOG, texts::kBanner.cp932);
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
  if (store == nullptr) {
    MessageBoxA(nullptr, texts::kCannotAllocate.cp932, texts::kCaption.cp932, MB_OK);
    return 1;
  }
  LogText log(store);
  logText = &log;
  DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_MAIN), nullptr, MainDialogProc, 0);
  logText = nullptr;
  LocalFree(store);
  return 0;
}
