// Failures shown by the dialog: a message box with the program's name as its caption,
// owned by the dialog once it is there. The messages are code page 932 texts.
#include <windows.h>

#include "flatimg.h"

namespace {

HWND messageOwner = nullptr;

}  // namespace

void portSetMessageOwner(void* window) {
  messageOwner = static_cast<HWND>(window);
}

void portShowFailure(const char* /*path*/, const char* message) {
  // In fixed buffers: the message may be that memory ran out.
  wchar_t text[256] = L"";
  wchar_t caption[64] = L"";
  MultiByteToWideChar(932, 0, message, -1, text, 255);
  MultiByteToWideChar(932, 0, texts::kCaption.cp932, -1, caption, 63);
  MessageBoxW(messageOwner, text, caption, MB_OK);
}
