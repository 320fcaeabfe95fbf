/*
 * Each conversion calls the system twice, first for the length and then to fill a string of that
 * size. Failure gives an empty string, just as empty input does. Paths are decoded first and
 * lengthened only if need be.
 */
#include "win32_wide.h"

#include <new>

std::wstring wideOf(const char* bytes, UINT codePage) {
  const int size = lstrlenA(bytes);
  if (size == 0) return {};
  // Malformed UTF-8 fails here instead of turning into replacement characters, which would name a
  // different file.
  const DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  const int wide = MultiByteToWideChar(codePage, flags, bytes, size, nullptr, 0);
  if (wide <= 0) return {};
  try {
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, flags, bytes, size, text.data(), wide);
    return text;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string bytesOf(const wchar_t* text, std::size_t size, UINT codePage) {
  if (size == 0) return {};
  const int wide = static_cast<int>(size);
  const int narrow = WideCharToMultiByte(codePage, 0, text, wide, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  try {
    std::string bytes(static_cast<std::size_t>(narrow), '\0');
    WideCharToMultiByte(codePage, 0, text, wide, bytes.data(), narrow, nullptr, nullptr);
    return bytes;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

namespace {

// A path that already names the file system's own namespace is left as it stands.
bool isPrefixed(const std::wstring& path) {
  return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\");
}

}  // namespace

std::wstring widePathOf(const char* path) {
  std::wstring wide = wideOf(path, CP_UTF8);
  if (wide.size() < MAX_PATH || isPrefixed(wide)) return wide;
  try {
    // The prefix turns off the resolving of relative parts and forward slashes, so that is done
    // first. This size counts the terminator, the later length does not: C:\a gives 5, then 4.
    const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return {};
    full.resize(length);
    // \\server\share\... becomes \\?\UNC\server\share\...
    if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
