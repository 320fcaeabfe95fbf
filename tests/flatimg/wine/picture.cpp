/*
 * Copies a window's rectangle out of the screen's own device context into a memory bitmap and
 * returns headers and pixels as one string, so whatever covers the window is in the picture too.
 */
#include "picture.h"

#include <cstring>

std::string pictureOf(HWND window) {
  RECT place = {};
  if (!GetWindowRect(window, &place)) return {};
  const int width = place.right - place.left;
  const int height = place.bottom - place.top;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = -height;  // top row first
  info.biPlanes = 1;
  info.biBitCount = 32;
  info.biCompression = BI_RGB;
  void* pixels = nullptr;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                    &pixels, nullptr, 0);
  std::string file;
  if (bitmap != nullptr) {
    HGDIOBJ before = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, place.left, place.top, SRCCOPY)) {
      // GDI may batch drawing calls, so the copy must be finished before the pixels are read
      // directly.
      GdiFlush();
      // Four bytes a pixel need no row padding: 100 by 50 gives 20000 bytes.
      const std::size_t size = static_cast<std::size_t>(width) * height * 4;
      BITMAPFILEHEADER head = {};
      head.bfType = 0x4D42;  // "BM"
      head.bfOffBits = sizeof head + sizeof info;
      head.bfSize = static_cast<DWORD>(head.bfOffBits + size);
      file.append(reinterpret_cast<const char*>(&head), sizeof head);
      file.append(reinterpret_cast<const char*>(&info), sizeof info);
      file.append(static_cast<const char*>(pixels), size);
    }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, before);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return file;
}
