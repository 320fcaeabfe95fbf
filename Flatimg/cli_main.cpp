// The command line in place of the dialog: the arguments are one drop, and the lines the
// dialog would add to its log are written to standard output in the console's encoding.
// It takes every kind of image, the dialog's and the containers that only it reads.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

// The xdf that a conversion of path writes: its last three bytes become "xdf".
std::string xdfPathOf(const char* path) {
  std::string xdf(path);
  xdf.replace(xdf.size() < 3 ? 0 : xdf.size() - 3, std::string::npos, "xdf");
  return xdf;
}

// The xdfs this call has finished, each with the file it was written from: a later file
// whose xdf is one of them (X.d88 X.fdi, or the same file named twice) would replace it.
class WrittenImages {
 public:
  // The file that an earlier conversion wrote xdf from, or nullptr.
  const char* writerOf(const std::string& xdf) const {
    FileIdentity identity{};
    if (!identityOf(xdf.c_str(), &identity)) return nullptr;
    const auto found = written_.find(identity);
    return found == written_.end() ? nullptr : found->second;
  }
  // The memory of the next note, had before the conversion that it follows: once an xdf has
  // taken its name, noting it must not fail for want of memory.
  void reserveNote() {
    if (!spare_.empty()) return;
    std::map<FileIdentity, const char*> one{{FileIdentity{}, nullptr}};
    spare_ = one.extract(one.begin());
  }
  // Only a finished xdf counts: the tracks that a failed conversion left under a name no
  // file had may give way to a later file's image.
  void note(const std::string& xdf, const char* source) {
    FileIdentity identity{};
    if (!identityOf(xdf.c_str(), &identity)) return;
    if (const auto found = written_.find(identity); found != written_.end()) {
      found->second = source;
      return;
    }
    spare_.key() = identity;
    spare_.mapped() = source;
    written_.insert(std::move(spare_));
  }

 private:
  using Map = std::map<FileIdentity, const char*>;
  Map written_;
  Map::node_type spare_;
};

void refuseRewrite(const char* file, const std::string& xdf, const char* writer) {
  std::fflush(stdout);
  write(stderr, kName);
  write(stderr, ": ");
  writeName(stderr, file);
  write(stderr, ": not converted: ");
  writeName(stderr, xdf.c_str());
  write(stderr, " was already written from ");
  writeName(stderr, writer);
  write(stderr, "\n");
  std::fflush(stderr);
}

int convertDrop(const std::vector<const char*>& files) {
  auto* trackBuffer = static_cast<unsigned char*>(portAllocate(kTrackSize));
  if (trackBuffer == nullptr) return cannotAllocate();
  StdoutLog log;
  WrittenImages written;
  int status = 0;
  for (const char* file : files) {
    const std::string xdf = xdfPathOf(file);
    const bool image = ImageTypeOf(file, FrontEnd::kCommandLine) != kNotImage;
    if (const char* writer = image ? written.writerOf(xdf) : nullptr) {
      refuseRewrite(file, xdf, writer);
      status = 1;
      continue;
    }
    written.reserveNote();
    const char* name = fileNameOf(file, argumentPathBytes());
    const int result = logDroppedFile(file, name, FrontEnd::kCommandLine, trackBuffer, log);
    if (result != 0) status = 1;
    if (image && result == 0) written.note(xdf, file);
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
  const std::vector<std::string> arguments = programArguments(argc, argv);
  std::vector<const char*> files;
  bool optionsEnded = false;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const char* argument = arguments[i].c_str();
    if (isFile(argument, optionsEnded)) {
      files.push_back(argument);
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
  if (files.empty()) return usageError("no file given", nullptr);
  return convertDrop(files);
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
