// Flatimg in one page: what the portable conversion core offers its two front ends (the
// Windows dialog and the command line), and what the core asks of the operating system
// port beneath it. The core includes no platform header; each port implements the second
// half of this file once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---------------------------------------------------------------------------------------
// Provided by the core
// ---------------------------------------------------------------------------------------

// What a path's extension says the file is: a row of the table of kinds, or kNotImage.
struct ImageKind;
using ImageType = const ImageKind*;
inline constexpr ImageType kNotImage = nullptr;

// The front ends take different kinds: the dialog only those it always took, the command
// line every kind there is.
enum class FrontEnd { kDialog, kCommandLine };

inline constexpr std::size_t kTrackSize = 8192;
inline constexpr int kTrackCount = 154;

// Takes the extension from the last '.' of the path; letter case does not matter. A kind
// that the front end does not take is kNotImage.
ImageType ImageTypeOf(const char* path, FrontEnd frontEnd);

// The extensions of the kinds that the front end converts, in the table's order, each
// with its '.', separated by ", ".
std::string convertedExtensions(FrontEnd frontEnd);

// Converts the image at path into a raw xdf image beside it (the last three bytes of the
// path become "xdf"), written into a new file that is synced and then takes that name: a
// failed conversion replaces no file, a link of that name is replaced, not written through,
// and a source reached through links that end at that name is refused. trackBuffer is
// kTrackSize bytes of the caller's scratch. Returns 0 on success and 1 on failure, whose
// reason was either shown through portShowFailure or stands in failureReason.
int ConvertImage(const char* path, ImageType type, unsigned char* trackBuffer);

// A fixed text of the program in both of its encodings: code page 932 for Windows, UTF-8
// for the command line elsewhere.
struct Text {
  const char* cp932;
  const char* utf8;
};

namespace texts {
extern const Text kReadError;       // a read failed or delivered less
extern const Text kUnsupported;     // the source is no 2HD image
extern const Text kNotDim;          // a .dim file without its signature
extern const Text kWriteError;      // a write to the output failed or wrote less
extern const Text kNotImageLine;    // log line end of a file that is no image
extern const Text kWorking;         // log line of a conversion, until its outcome
extern const Text kOk;              // log line end of a converted file
extern const Text kComplete;        // first closing line of a drop
extern const Text kSeparator;       // second closing line of a drop
extern const Text kBanner;          // the dialog's text before the first drop
extern const Text kCaption;         // the program's name, caption of its message boxes
extern const Text kCannotOpen;      // message: the source cannot be opened
extern const Text kCannotCreate;    // message: the output cannot be created
extern const Text kCannotAllocate;  // message: memory cannot be had
}  // namespace texts

// The reason of the last failed conversion that was not shown in a message box; nullptr
// after a success or a message-box failure.
extern const Text* failureReason;

// Where the lines of one drop go. The core hands over the pieces of each line; the front
// end decides on the encoding and the line end.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // A file name as the platform gave it.
  virtual void name(const char* fileName) = 0;
  virtual void text(const Text& text) = 0;
  virtual void endLine() = 0;
  // Called while a conversion is about to run, so that its line can be seen meanwhile.
  virtual void show() = 0;
};

// Logs and, for an image that the front end takes, converts one dropped file: fullPath
// goes to the conversion, fileName to the log. Returns the conversion's result (0 for a
// file that is no image).
int logDroppedFile(const char* fullPath, const char* fileName, FrontEnd frontEnd,
                   unsigned char* trackBuffer, LogSink& log);
// The closing lines of every drop.
void logDropEnd(LogSink& log);

// How the bytes of a path are read: as code page 932, whose double-byte characters may
// end in 0x5C, or as bytes in which every '/' and '\\' is a separator (UTF-8 among them).
enum class PathBytes { kCodePage932, kPlain };

// The file name of a path: the text after its last '/' or '\\' separator. A path that
// ends in a separator has an empty name.
const char* fileNameOf(const char* path, PathBytes bytes);

// The running log of the dialog in a fixed store: appending never fails; when a piece
// would not fit, the oldest lines are dropped so that the newest always fit.
class LogText {
 public:
  static constexpr std::size_t kStoreSize = 32768;
  // store is kStoreSize zero-filled bytes of the caller's.
  explicit LogText(char* store) : store_(store) {}
  void append(const char* piece);
  const char* text() const { return store_; }
  std::size_t size() const { return size_; }

 private:
  void dropOldestLines(std::size_t needed);
  char* store_;
  std::size_t size_ = 0;
};

// ---------------------------------------------------------------------------------------
// Provided by the operating system port
// ---------------------------------------------------------------------------------------

// An open file; kNoFile when opening failed.
using PortFile = std::intptr_t;
inline constexpr PortFile kNoFile = -1;

// Opens an existing file for sequential reading; others may read it but not write it.
// Anything but a plain file (a folder, a FIFO, a device) is refused at once, never waited on.
PortFile portOpenSource(const char* path);
// Creates a new file for sequential writing that no one else may open meanwhile. Fails
// when anything (a link included) already has that name, and then sets *nameTaken. Where
// the system has signals, one that ends the program removes the file until it is renamed
// or removed.
PortFile portCreateNew(const char* path, bool* nameTaken);
// Reads up to size bytes; false on a failure. delivered tells how many arrived.
bool portRead(PortFile file, void* buffer, std::uint32_t size, std::uint32_t* delivered);
// Writes size bytes; false unless all of them were written.
bool portWrite(PortFile file, const void* buffer, std::uint32_t size);

enum class PortCopy { kCopied, kReadFailed, kWriteFailed };
// Copies count blocks of kTrackSize bytes from the source's position to the output's;
// buffer is kTrackSize bytes of scratch. Only whole blocks reach the output, *copied of
// them; kReadFailed when the source failed or ended first.
PortCopy portCopyBlocks(PortFile source, PortFile output, int count, unsigned char* buffer,
                        int* copied);
// Moves the read position to offset bytes from the start; false on a failure. A position
// past the end is no failure: the next read delivers nothing.
bool portSeek(PortFile file, std::uint64_t offset);
// The whole size of the open file.
std::uint64_t portSizeOf(PortFile file);
// Puts the file's writes on the disk; false when they could not be.
bool portSync(PortFile file);
// False when the file's last writes could not be completed.
bool portClose(PortFile file);
// True when the name path itself (a link itself, not what it leads to) is the open file's.
bool portIsNamed(PortFile file, const char* path);

enum class PortNaming { kNamed, kNameTaken, kFailed };
// Gives the closed file at from, in the same folder, the name to. With replace, a file of
// that name gives way (a link itself, never the file it leads to) unless it is write-
// protected (by its mode, whoever runs the program) or no plain file (kFailed); without, a
// name that is taken stays as it is (kNameTaken).
PortNaming portRename(const char* from, const char* to, bool replace);
// Removes the file of that name (a link itself).
void portRemove(const char* path);
// Tells the user of a failure about path: a message box on Windows, standard error on the
// command line. Returns once the user has seen it.
void portShowFailure(const char* path, const char* message);
// The window that owns the message boxes from now on, so that while one is open the
// dialog takes no drop and no click; without windows there is nothing to own them.
void portSetMessageOwner(void* window);
// nullptr when the memory cannot be had.
void* portAllocate(std::size_t size);
void portFree(void* block);
