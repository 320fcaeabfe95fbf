// The command line in place of the dialog: the arguments are one drop, and the lines the
// dialog would add to its log are written to standard output in the console's encoding.
// It takes every kind of image, the dialog's and the containers that only it reads.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "console.h"
#include "flatimg.h"
#include "project_version.h"

namespace {

// The program's name as its build calls it: flatimg, or on Windows a name that does not
// clash with the dialog's Flatimg.exe where letter case does not count.
constexpr std::string_view kName = FLATIMG_CLI_NAME;
constexpr std::string_view kUsageArguments = " [--help] [--version] [--] FILE...\n";

void write(std::FILE* stream, std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

void writeUsage(std::FILE* stream) {
  write(stream, "usage: ");
  write(stream, kName);
  write(stream, kUsageArguments);
}

// The console's line for memory that ran out; fwrite to the unbuffered stderr needs none.
int cannotAllocate() {
  write(stderr, kName);
  write(stderr, ": ");
  writeText(stderr, texts::kCannotAllocate);
  write(stderr, "\n");
  return 1;
}

// A line that could not be written fails the run: a log cut short is no log of success.
int withConsoleWritten(int status) {
  return std::fflush(stdout) != 0 || std::ferror(stdout) != 0 ? 1 : status;
}

void writeHelp() {
  writeUsage(stdout);
  write(stdout,
        "Converts PC-98 2HD floppy images (" + convertedExtensions(FrontEnd::kCommandLine) +
            ") into raw .xdf images beside them.\n"
            "Writes one line for each file; exits with 1 when a conversion failed.\n"
            "The users' guide is share/doc/pc98-text-tools/users-guide.md in the folder the\n"
            "package was unpacked or installed into; the manual page is flatimg(1).\n");
}

class StdoutLog final : public LogSink {
 public:
  void name(const char* fileName) override { writeName(stdout, fileName); }
  void text(const Text& text) override { writeText(stdout, text); }
  void endLine() override { write(stdout, "\n"); }
  void show() override { std::fflush(stdout); }
};

bool isFile(const char* argument, bool optionsEnded) {
  return optionsEnded || argument[0] != '-' || argument[1] == '\0';
}

// The files are the arguments that are no options, in their order.
int convertDrop(int argc, char** argv) {
  auto* trackBuffer = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (trackBuffer == nullptr) return cannotAllocate();
  StdoutLog log;
  int status = 0;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* file = argv[i];
    if (!isFile(file, optionsEnded)) {
      optionsEnded = true;  // only "--" is left among the options by now
      continue;
    }
    const char* name = fileNameOf(file, argumentPathBytes());
    if (logDroppedFile(file, name, FrontEnd::kCommandLine, trackBuffer, log) != 0) status = 1;
  }
  logDropEnd(log);
  portFree(trackBuffer);
  return withConsoleWritten(status);
}

int usageError(std::string_view problem, const char* argument) {
  write(stderr, kName);
  write(stderr, ": ");
  write(stderr, problem);
  if (argument != nullptr) writeName(stderr, argument);
  write(stderr, "\n");
  writeUsage(stderr);
  return 2;
}

// The options are read first: --help or --version anywhere, or a wrong one, and nothing is
// converted.
int run(int argc, char** argv) {
  bool optionsEnded = false;
  bool anyFile = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (isFile(argument, optionsEnded)) {
      anyFile = true;
    } else if (std::strcmp(argument, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(argument, "--help") == 0) {
      writeHelp();
      return withConsoleWritten(0);
    } else if (std::strcmp(argument, "--version") == 0) {
      write(stdout, kName);
      write(stdout, " ");
      write(stdout, kProjectVersion);
      write(stdout, "\n");
      return withConsoleWritten(0);
    } else {
      return usageError("unknown option: ", argument);
    }
  }
  if (!anyFile) return usageError("no file given", nullptr);
  return convertDrop(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  // A console that is a closed pipe, or a file size limit, fails the write instead of
  // ending the program with an xdf half made.
#ifdef SIGPIPE
  std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    return cannotAllocate();
  }
}
