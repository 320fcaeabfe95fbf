// What a window looks like on the screen, for comparing two runs pixel by pixel.
#pragma once

#include <windows.h>

#include <string>

// The window's rectangle of the screen as a 32-bit BMP file's bytes; empty on a failure.
std::string pictureOf(HWND window);
