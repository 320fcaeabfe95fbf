// Failures shown by the dialog: a message box with the program's name as its caption,
// owned by the dialog once it is there.
#include <windows.h>

#include "flatimg.h"

namespace {

HWND messageOwner = nullptr;

}  // namespace

void portSetMessageOwner(void* window) {
  messageOwner = static_cast<HWND>(window);
}

void portShowFailure(const char* /*path*/, const char* message) {
  MessageBoxA(messageOwner, message, texts::kCaption.cp932, MB_OK);
}
