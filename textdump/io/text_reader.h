// Text files read in the Windows manner on every platform: CR LF comes out as LF (a lone
// CR stays), and a line longer than the piece size comes in several pieces.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_identity.h"

// The reader of the script, rewind and table files.
class TextReader {
 public:
  // nullptr when the file cannot be opened (a folder counts as such).
  static std::unique_ptr<TextReader> open(const std::string& path);
  // What open() asks before the file system: the bytes of the text at path, which outlive
  // its reader, or nullptr to leave path to the file system. Only the fuzz targets set one:
  // a reader over memory takes no read buffer, which for their short texts cost more
  // than the reading.
  using KeptTexts = const std::string* (*)(const std::string& path);
  static void openFirstFrom(KeptTexts kept);
  // Reads file, which it closes.
  explicit TextReader(std::FILE* file);
  // A reader over bytes, which outlive it: its pieces are those a file of the same bytes
  // gives.
  explicit TextReader(std::string_view bytes);
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Takes at most maxChars characters into piece, stopping after a LF (NUL bytes
  // included). False, piece empty, when not one character could be taken.
  bool readPiece(std::string& piece, size_t maxChars);
  // The same, seen in the read buffer when it lies there whole without a CR (no copy).
  // Valid until the next read.
  bool readPiece(std::string_view& piece, size_t maxChars);
  // Takes up to count bytes as they are, no CR LF turned into LF; fewer only at the end
  // of the file or a failed read. Not to be mixed with peek.
  size_t readBytes(char* to, size_t count);
  // How many bytes of memory a reader over memory has taken so far.
  size_t memoryTaken() const { return pos_; }
  // Moves a reader over memory past count bytes its caller has read itself: whole
  // lines, each of which one piece would have taken.
  void skipMemory(size_t count) { pos_ += count; }
  // Next character (0..255) without taking it; -1 at the end of the file.
  int peek();
  // Next character, taken; -1 at the end of the file.
  int get();
  // Back to the first byte of the file, end-of-file condition cleared.
  void rewind();
  // At the start of the file: consumes a complete UTF-8 byte-order mark (EF BB BF) and
  // returns true; anything less is left to be read from the first byte.
  bool skipByteOrderMark();
  // The size of the file in bytes, 0 when it cannot be told.
  size_t fileSize();
  // The end-of-file condition: set once a read has met the end of the file.
  bool atEnd() const { return atEnd_; }
  // Whether a read of the file failed (not its end); no read is tried after one has.
  bool failed() const { return file_ != nullptr && std::ferror(file_) != 0; }
  // The file read; nullptr for a reader over memory.
  std::FILE* file() const { return file_; }
  // The file being read, as the file system knows it.
  std::optional<FileIdentity> identity() const {
    if (file_ == nullptr) return std::nullopt;
    return identityOf(file_);
  }

 private:
  int rawGet();
  int rawPeek();
  bool refill();

  std::FILE* file_;                // nullptr for a reader over memory
  std::unique_ptr<char[]> owned_;  // the read buffer of a file
  const char* buffer_;
  size_t size_ = 0;
  size_t pos_ = 0;
  bool atEnd_ = false;
  int pending_ = -2;   // a character peeked and not yet taken; -2 when none
  std::string spare_;  // a piece that could not be seen in place
};
