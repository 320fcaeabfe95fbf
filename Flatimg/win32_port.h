// What the dialog tells the Windows port beyond the common interface.
#pragma once

#include <windows.h>

// Message boxes are owned by this window from now on, so that while one is open the
// dialog takes no drop and no click.
void setMessageOwner(HWND window);
