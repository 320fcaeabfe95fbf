/*
 * Moves arguments, paths and console output between the program's byte strings and the system's
 * UTF-16. programArguments() records in a process-wide set the arguments it had to encode as
 * UTF-8, and widePathOf() looks there to choose how to decode, so it must run later and get those
 * strings unchanged. The set has no lock, unlike the bytes writeToConsole() keeps between calls.
 */
#include "io/windows_unicode.h"

#if defined(_WIN32)

#include <windows.h>
// shellapi.h builds on windows.h
#include <shellapi.h>

#include <cwchar>
#include <mutex>
#include <new>
#include <set>

namespace {

// The arguments that the system's code page could not hold, by their UTF-8 bytes.
std::set<std::string>& unicodeArguments() {
  static std::set<std::string> arguments;
  return arguments;
}

std::string bytesOf(const wchar_t* text, int size, UINT codePage, bool* lossless) {
  BOOL usedDefault = FALSE;
  // For UTF-8 the call fails unless the default-character pointer is null, and it does not accept
  // this flag. For other pages the flag stops look-alike substitutes, which would leave
  // usedDefault unset and pass as lossless.
  const DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* defaulted = codePage == CP_UTF8 ? nullptr : &usedDefault;
  const int length =
      WideCharToMultiByte(codePage, flags, text, size, nullptr, 0, nullptr, defaulted);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(codePage, flags, text, size, bytes.data(), length, nullptr, defaulted);
  }
  *lossless = (length > 0 || size == 0) && usedDefault == FALSE;
  return bytes;
}

std::wstring wideOf(std::string_view bytes, UINT codePage) {
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
  return text;
}

// A path already in the file system's own namespace is left as it stands.
bool isPrefixed(const std::wstring& path) {
  return path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\");
}

// The prefix switches off the system's own handling of relative parts and forward slashes, so the
// path is made full first; on failure it comes back unchanged.
std::wstring withLongPathPrefix(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  // The first call counts the terminator and a successful second one does not, so a length that
  // reaches size means the full path grew in between.
  if (length == 0 || length >= size) return path;
  full.resize(length);
  // \\server\share\... becomes \\?\UNC\server\share\...
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace

std::vector<std::string> programArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) throw std::bad_alloc();
  for (int i = 1; i < count; ++i) {
    const int size = static_cast<int>(std::wcslen(wide[i]));
    bool lossless = false;
    std::string argument = bytesOf(wide[i], size, CP_ACP, &lossless);
    if (!lossless) {
      argument = bytesOf(wide[i], size, CP_UTF8, &lossless);
      unicodeArguments().insert(argument);
    }
    arguments.push_back(std::move(argument));
  }
  LocalFree(wide);
  return arguments;
}

std::wstring widePathOf(const std::string& path) {
  try {
    const bool unicode = unicodeArguments().count(path) != 0;
    std::wstring wide = wideOf(path, unicode ? CP_UTF8 : CP_ACP);
    // MAX_PATH is 260 with the terminator: 259 characters pass as they are, 260 get the prefix.
    if (wide.size() < MAX_PATH || isPrefixed(wide)) return wide;
    return withLongPathPrefix(wide);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool writeToConsole(std::FILE* stream, std::string_view bytes, bool* written) {
  HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if ((stream != stdout && stream != stderr) || GetConsoleMode(handle, &mode) == FALSE) {
    return false;
  }
  // A character cut between two writes would come out as two wrong ones: a lead byte
  // at the end waits for the next write.
  static std::string held[2];
  static std::mutex guard;
  const std::lock_guard<std::mutex> lock(guard);
  std::string& carried = held[stream == stderr ? 1 : 0];
  std::string text = carried;
  text.append(bytes);
  carried.clear();
  // In code page 932, 0x41 0x82 gives whole = 1: 0x41 is written and 0x82 is held, to pair with
  // the first byte of the next write.
  std::size_t whole = 0;
  while (whole < text.size()) {
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(text[whole])) != FALSE;
    if (lead && whole + 1 == text.size()) break;
    whole += lead ? 2 : 1;
  }
  carried.assign(text, whole, std::string::npos);
  const std::wstring wide = wideOf(std::string_view(text).substr(0, whole), CP_ACP);
  // When the only byte is held back, wide is empty and the write counts as taken without a console
  // call.
  DWORD done = 0;
  *written = wide.empty() || WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()),
                                           &done, nullptr) != FALSE;
  return true;
}

#endif
