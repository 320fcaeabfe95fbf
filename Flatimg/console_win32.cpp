// The console on Windows. The arguments come from the Unicode command line and go on as
// UTF-8; the program's texts are code page 932 bytes. A console is written through the
// Unicode console call, which shows every name on any system language. Output that goes
// to a file or a pipe is bytes in the console's code page, as programs that read it
// expect (932 on a Japanese system); what that code page lacks becomes '?' there. Failures
// that the dialog shows in a message box are lines on standard error here.
#include <windows.h>
// shellapi.h builds on windows.h
#include <shellapi.h>

#include <cstring>
#include <string>

#include "console.h"
#include "win32_wide.h"

namespace {

constexpr UINT kTextCodePage = 932;

UINT consoleCodePage() {
  const UINT codePage = GetConsoleOutputCP();
  return codePage != 0 ? codePage : GetOEMCP();
}

HANDLE handleOf(std::FILE* stream) {
  return GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

// A console takes UTF-16; everything else gets the console code page's bytes. The stream's
// buffer goes out first, so that the lines keep their order.
void write(std::FILE* stream, const std::wstring& text) {
  std::fflush(stream);
  HANDLE handle = handleOf(stream);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode) != FALSE) {
    DWORD written = 0;
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = bytesOf(text.data(), text.size(), consoleCodePage());
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(bytesOf(wide[i], std::wcslen(wide[i]), CP_UTF8));
  }
  LocalFree(wide);
  return arguments;
}

PathBytes argumentPathBytes() {
  return PathBytes::kPlain;
}

void writeName(std::FILE* stream, const char* name) {
  write(stream, wideOf(name, CP_UTF8));
}

void writeText(std::FILE* stream, const Text& text) {
  write(stream, wideOf(text.cp932, kTextCodePage));
}

bool identityOf(const char* path, FileIdentity* identity) {
  const HANDLE file = CreateFileW(widePathOf(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION information{};
  const bool known = GetFileInformationByHandle(file, &information) != FALSE;
  CloseHandle(file);
  if (known) {
    *identity = {information.dwVolumeSerialNumber,
                 (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  }
  return known;
}

void portShowFailure(const char* path, const char* message) {
  std::fflush(stdout);
  std::fputs(FLATIMG_CLI_NAME ": ", stderr);
  writeName(stderr, path);
  write(stderr, L": " + wideOf(message, kTextCodePage) + L"\n");
  std::fflush(stderr);
}

void portSetMessageOwner(void* /*window*/) {}
