/*
 * Scans an image for pointers to text that a character table can read, and writes what it finds as
 * a draft dump script. The arguments are checked before a file is opened; then the image and the
 * table are loaded, the scan runs, and the draft goes to the console's output, followed by a map
 * file when one is asked for. Reports and progress go to the error sink, apart from the draft.
 * Each step that fails reports why and ends the verb with -1.
 */
#include "driver/find_pointers_verb.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "driver/map_option.h"
#include "io/file_open.h"
#include "io/reports.h"
#include "rom/rom_window.h"
#include "scan/draft_script.h"
#include "scan/image_scan.h"
#include "text/char_table.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
// Lets the one isatty call below serve both platforms.
#define isatty _isatty
#else
#include <unistd.h>
#endif

namespace {

// A script word (OUT_TEXT, LOAD_TABLE) holds at most 63 characters and no white space.
constexpr size_t kLongestPath = 63;

// The whole of text as a number: digits only (no sign, no blank), after 0x in base 16.
std::optional<uint32_t> parseNumber(const std::string& text, int base) {
  // from_chars does not take a 0x prefix, so it is stepped over here; OR with 0x20 makes X count
  // as x. A bare "0x" is too short for that: it is read as 0 with an x left over, and refused.
  size_t from = base == 16 && text.size() > 2 && text[0] == '0' && (text[1] | 0x20) == 'x' ? 2 : 0;
  const char* end = text.data() + text.size();
  uint32_t value = 0;
  auto [stop, error] = std::from_chars(text.data() + from, end, value, base);
  // Empty text and values past 32 bits give an error, so 100000000 in base 16 is refused. Stopping
  // before the end means a stray character, as in "12z".
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// These paths become operand words of the draft, where white space would end the word early.
bool fitsScript(const std::string& path) {
  return !path.empty() && path.size() <= kLongestPath &&
         path.find_first_of(" \t\r\n\v\f") == std::string::npos;
}

struct Request {
  std::string image, table;
  ScanOptions options;
  std::optional<std::string> map;  // --map FILE
};

// Checks one option and stores it in o. A bad value is reported with what was expected, and false
// stops the reading of the arguments.
bool takeOption(const std::string& name, const std::string& value, ScanOptions& o, Sink& err) {
  std::optional<uint32_t> n;
  if (name == "--width") {
    n = parseNumber(value, 10);
    if (!n || *n < 2 || *n > 4) return reportFindBadOption(err, name, "2, 3 or 4"), false;
    o.width = static_cast<int>(*n);
  } else if (name == "--order") {
    if (value != "le" && value != "be") return reportFindBadOption(err, name, "le or be"), false;
    o.order = value == "le" ? 1 : 2;
  } else if (name == "--offset") {
    bool minus = !value.empty() && value[0] == '-';
    n = parseNumber(minus ? value.substr(1) : value, 16);
    if (!n) return reportFindBadOption(err, name, "a hexadecimal number, or - and one"), false;
    // A negative offset is kept modulo 2^32: "-10" becomes FFFFFFF0, and adding that in 32 bits
    // subtracts 10 hexadecimal.
    o.offset = minus ? 0u - *n : *n;
  } else if (name == "--range") {
    size_t dash = value.find('-');
    // Without a dash the second half is an empty string, which parseNumber refuses. "200-200"
    // fails as well, since START must be below END.
    std::optional<uint32_t> from = parseNumber(value.substr(0, dash), 16);
    std::optional<uint32_t> to =
        parseNumber(dash == std::string::npos ? std::string() : value.substr(dash + 1), 16);
    if (!from || !to || *from >= *to) {
      return reportFindBadOption(err, name, "START-END in hexadecimal, START below END"), false;
    }
    o.begin = *from;
    o.end = *to;
  } else if (name == "--min-length") {
    n = parseNumber(value, 10);
    if (!n || *n < 1 || *n > 255) return reportFindBadOption(err, name, "1 to 255"), false;
    o.minLength = static_cast<int32_t>(*n);
  } else if (name == "--table") {
    n = parseNumber(value, 16);
    if (!n) return reportFindBadOption(err, name, "a hexadecimal address"), false;
    o.tableAddress = n;
  } else if (name == "--count") {
    n = parseNumber(value, 10);
    if (!n || *n < 1 || *n > 1000000) return reportFindBadOption(err, name, "1 to 1000000"), false;
    o.count = n;
  } else {
    return reportFindBadOption(err, name, "not an option of FIND_POINTERS (textdump --help)"),
           false;
  }
  return true;
}

std::optional<Request> readRequest(const std::vector<std::string>& args, Sink& err) {
  if (args.size() < 3) {
    reportFindBadOption(err, "arguments", "IMAGE and TABLE are needed");
    return std::nullopt;
  }
  Request request{args[1], args[2], {}, std::nullopt};
  for (size_t i = 3; i < args.size(); ++i) {
    std::string name = args[i], value;
    // Both --width=2 and --width 2 are taken. The second form uses up the next argument whatever
    // it looks like; an option at the very end gets an empty value, which takeOption refuses.
    size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    }
    if (name == "--map") {
      request.map = value;
    } else if (!takeOption(name, value, request.options, err)) {
      return std::nullopt;
    }
  }
  // Tested after the loop, so that --count may stand before --table.
  if (request.options.count && !request.options.tableAddress) {
    reportFindBadOption(err, "--count", "goes with --table ADDRESS");
    return std::nullopt;
  }
  // The map's path is not held to this limit, as it is not among the names given to the draft.
  for (const std::string* path : {&request.image, &request.table}) {
    if (!fitsScript(*path)) {
      reportFindUnfitPath(err, *path);
      return std::nullopt;
    }
  }
  return request;
}

// The bytes that LOAD_ROM would load: the first 4 MiB of the file.
std::optional<std::vector<uint8_t>> readImage(const std::string& path, Sink& err) {
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) {
    reportFindCannotRead(err, "image", path);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(RomWindow::kCapacity);
  // A file longer than the buffer is cut at its end; a shorter one leaves read below the capacity,
  // and the vector is shrunk to it.
  size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
  // A short count alone does not tell the end of the file from a read error, and the stream must
  // be asked before it is closed.
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    reportFindCannotRead(err, "image", path);
    return std::nullopt;
  }
  if (read == 0) {
    reportFindEmptyImage(err, path);
    return std::nullopt;
  }
  bytes.resize(read);
  return bytes;
}

bool readTable(CharTable& table, const std::string& path, Sink& err) {
  // Opened only to tell a file that cannot be read from one that yields no entries, as the two
  // have different reports.
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) {
    reportFindCannotRead(err, "table", path);
    return false;
  }
  std::fclose(file);
  // What loading reports goes into this sink and is dropped; the loop below judges the table by
  // whether at least one code has an entry.
  MemorySink quiet;
  Channels io(quiet);
  loadTable(table, path, io);
  for (int code = 0; code < CharTable::kSlots; ++code) {
    if (table.has(static_cast<uint16_t>(code))) return true;
  }
  reportFindEmptyTable(err, path);
  return false;
}

// A stage line on a terminal once the run has taken a second.
struct Progress {
  Sink& err;
  bool terminal;
  // Counted from construction, which findPointers does after loading, so the second covers the
  // scan alone.
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  bool shown = false;
  void operator()(const char* stage) {
    if (!terminal || std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) return;
    reportFindProgress(err, stage);
    shown = true;
  }
};

}  // namespace

int findPointers(const std::vector<std::string>& args, Console& console) {
  std::optional<Request> request = readRequest(args, console.err);
  if (!request) return -1;
  std::optional<std::vector<uint8_t>> image = readImage(request->image, console.err);
  if (!image) return -1;
  auto table = std::make_unique<CharTable>();
  if (!readTable(*table, request->table, console.err)) return -1;
  const ScanOptions& options = request->options;
  // This check has to wait for the image, whose size is not known when the options are read.
  if (options.begin >= image->size()) {
    reportFindBadOption(console.err, "--range", "START lies beyond the image");
    return -1;
  }
  Progress progress{console.err, isatty(2) != 0};
  // The lambda refers to progress itself: a copy would set its own shown, and the closing report
  // below would be left out.
  ImageScan scan =
      scanImage(*image, *table, options, [&progress](const char* stage) { progress(stage); });
  if (progress.shown) reportFindProgressDone(console.err);
  std::string draft;
  DraftNames names{request->image, request->table, request->image + ".txt"};
  // The added ".txt" can break the limit: an image path of 60 characters fits, but its listing
  // name has 64.
  if (!fitsScript(names.listing)) names.listing = "listing.txt";
  DraftSummary s = writeDraft(draft, names, scan, *image, options.minLength);
  // Nothing has been put on the output yet, so a search without a result leaves it empty.
  if (s.tables == 0 && s.singles == 0) {
    reportFindNothing(console.err, request->image);
    return -1;
  }
#ifdef _WIN32
  // The draft is a file to keep and to compare: the same bytes on every platform, where a
  // console in text mode would turn each line end into CR LF.
  std::fflush(stdout);
  // The flush comes first, so that output already waiting in stdout is written in the old mode.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  console.out.put(draft);
  reportFindSummary(console.err,
                    {s.tables, s.tablePointers, s.singles, s.looseTexts, s.candidates, s.texts});
  // The draft is already out by now: a map that cannot be written changes the status to -1 but
  // does not take the draft back.
  if (request->map && !writeDraftMap(*request->map, scan, *image, *table,
                                     {request->image, request->table}, console.err)) {
    return -1;
  }
  return 0;
}
