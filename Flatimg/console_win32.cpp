// The console on Windows: the program's texts are code page 932 bytes and the arguments
// come in the ANSI code page; both go out in the console's output code page, which on a
// Japanese system is 932 as well, so that there nothing is converted. Failures that the
// dialog shows in a message box are lines on standard error here.
#include <windows.h>

#include <cstring>
#include <string>

#include "console.h"

namespace {

constexpr UINT kTextCodePage = 932;

UINT consoleCodePage() {
  const UINT codePage = GetConsoleOutputCP();
  return codePage != 0 ? codePage : GetOEMCP();
}

// The bytes in the console's code page, or the bytes as they stand where they cannot be
// converted.
std::string inConsoleCodePage(const char* bytes, UINT codePage) {
  const UINT console = consoleCodePage();
  const int size = static_cast<int>(std::strlen(bytes));
  if (codePage == console || size == 0) return bytes;
  const int wide = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  if (wide <= 0) return bytes;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, size, text.data(), wide);
  const int narrow =
      WideCharToMultiByte(console, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return bytes;
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(console, 0, text.data(), wide, out.data(), narrow, nullptr, nullptr);
  return out;
}

void write(std::FILE* stream, const std::string& bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

}  // namespace

// A cut by code page 932 rules is right only where the arguments are in that code page.
PathBytes argumentPathBytes() {
  return GetACP() == kTextCodePage ? PathBytes::kCodePage932 : PathBytes::kPlain;
}

void writeName(std::FILE* stream, const char* name) {
  write(stream, inConsoleCodePage(name, GetACP()));
}

void writeText(std::FILE* stream, const Text& text) {
  write(stream, inConsoleCodePage(text.cp932, kTextCodePage));
}

void portShowFailure(const char* path, const char* message) {
  std::fflush(stdout);
  write(stderr, FLATIMG_CLI_NAME ": ");
  writeName(stderr, path);
  write(stderr, ": " + inConsoleCodePage(message, kTextCodePage) + "\n");
  std::fflush(stderr);
}

void portSetMessageOwner(void* /*window*/) {}
