// The listing file: how it is opened, written and put in place.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "io/file_identity.h"
#include "io/sink.h"
#include "io/work_pool.h"

// A file with each LF stored as CR LF on every platform, written beside its path under a
// temporary name and put in place by a rename at close(): the old file there stays whole
// until then. After the first failed write nothing more is written; a signal that ends the
// run removes the temporary file.
class ListingFile final : public Sink {
 public:
  // Creates the temporary file; isOpen() tells whether it could. A path that names
  // something other than a regular file (a folder, a FIFO, a device) is refused.
  explicit ListingFile(const std::string& path);
  ~ListingFile() override;  // close()
  bool isOpen() const { return file_ != nullptr; }
  // The file now at the path, which close() replaces; empty when there is none.
  const std::optional<FileIdentity>& replaced() const { return replaced_; }
  // Writes bytes already translated (translateLineEnds) behind what is buffered; bytes
  // comes back empty, its capacity kept for the next piece.
  void giveTranslated(std::string& bytes);
  // Flushes, closes and renames the file into place; false when a write, the close or the
  // rename failed, which leaves the old file at the path as it was.
  bool close();
  // Closes and removes the temporary file, the old file left as it was.
  void discard();
  // From here on each write is made on pool's aside work while the caller translates the
  // next slice: the bytes and the order of the writes stay as they are, and a failed
  // write, seen when the next one is due, is still the last. For a pass on one thread,
  // which then renders while the system takes what it wrote. Until writeInPlace().
  void writeAside(WorkPool& pool);
  // Waits for the write in flight; the caller makes the writes again.
  void writeInPlace();

 protected:
  bool emit(std::string_view bytes) override;

 private:
  bool writable() const;
  bool write(const char* bytes, size_t size);
  // Starts the write of bytes on the aside work, once the one in flight has ended well.
  bool handOver(const char* bytes, size_t size);
  // Waits for the write in flight, if any, and marks a failed one.
  void awaitWrite();
  bool closeStream();

  std::FILE* file_ = nullptr;
  std::string path_;       // where close() puts the file
  std::string temporary_;  // where it is written
  std::optional<FileIdentity> replaced_;
  // Two while writing aside: one is translated into while the other is written.
  std::unique_ptr<char[]> translated_[2];
  size_t next_ = 0;           // the one translated into next
  WorkPool* pool_ = nullptr;  // set while writing aside
  bool inFlight_ = false;
  std::string_view flight_;    // the bytes in flight
  bool flightFailed_ = false;  // set by the aside work, read once it has ended
};
