// Windows speaks UTF-16 through its Unicode interfaces; the program keeps paths and names
// in UTF-8 and its fixed texts in code page 932. These turn one into the other without
// asking the system's own code page, so that every system language shows the same.
#pragma once

#include <windows.h>

#include <string>

// The text of bytes in codePage as UTF-16; empty when it cannot be had.
std::wstring wideOf(const char* bytes, UINT codePage);
// UTF-16 as UTF-8 (CP_UTF8) or as another code page's bytes, which gives '?' for what it
// lacks; empty when it cannot be had.
std::string bytesOf(const wchar_t* text, std::size_t size, UINT codePage);
// A UTF-8 path in the form the Unicode file calls take: one of MAX_PATH characters or more
// made absolute and given the \\?\ prefix, which lifts that limit. Empty when the path is
// not UTF-8 or memory runs out.
std::wstring widePathOf(const char* path);
