// The command line in place of the dialog: the arguments are one drop, and the lines the
// dialog would add to its log are written to standard output in UTF-8.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "flatimg.h"

namespace {

constexpr std::string_view kUsage = "usage: flatimg [--help] [--version] [--] FILE...\n";
constexpr std::string_view kHelp =
    "Converts PC-98 floppy images (.dcp, .dcu, .dim) into raw .xdf images beside them.\n"
    "Writes one line for each file; exits with 1 when a conversion failed.\n";
constexpr std::string_view kVersion = "Flatimg v1.02\n";

void write(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

class StdoutLog final : public LogSink {
 public:
  void name(const char* fileName) override { write(stdout, fileName); }
  void text(const Text& text) override { write(stdout, text.utf8); }
  void endLine() override { write(stdout, "\n"); }
  void show() override { std::fflush(stdout); }
};

// The text after the last '/' or '\\' of the argument.
const char* baseNameOf(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '/' || *at == '\\') name = at + 1;
  }
  return name;
}

int convertDrop(const std::vector<const char*>& files) {
  auto* trackBuffer = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (trackBuffer == nullptr) {
    write(stderr, "flatimg: ");
    write(stderr, texts::kCannotAllocate.utf8);
    write(stderr, "\n");
    return 1;
  }
  StdoutLog log;
  int status = 0;
  for (const char* file : files) {
    if (logDroppedFile(file, baseNameOf(file), trackBuffer, log) != 0) status = 1;
  }
  logDropEnd(log);
  portFree(trackBuffer);
  return status;
}

int usageError(std::string_view problem, const char* argument) {
  write(stderr, "flatimg: ");
  write(stderr, problem);
  if (argument != nullptr) write(stderr, argument);
  write(stderr, "\n");
  write(stderr, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (optionsEnded || argument[0] != '-' || argument[1] == '\0') {
      files.push_back(argument);
    } else if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      write(stdout, kUsage);
      write(stdout, kHelp);
      return 0;
    } else if (std::strcmp(argument, "--version") == 0) {
      write(stdout, kVersion);
      return 0;
    } else {
      return usageError("unknown option: ", argument);
    }
  }
  if (files.empty()) return usageError("no file given", nullptr);
  return convertDrop(files);
}
