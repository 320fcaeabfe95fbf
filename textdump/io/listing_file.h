// The listing file: how it is opened, written, truncated and closed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "io/sink.h"

// A file with each LF stored as CR LF on every platform. An old file at its path is
// overwritten in place and truncated in close(); a signal that ends the run truncates it too.
class ListingFile final : public Sink {
 public:
  // Creates path or opens the old file there for overwriting; isOpen() tells whether it could.
  explicit ListingFile(const std::string& path);
  ~ListingFile() override;
  bool isOpen() const { return file_ != nullptr; }
  // Truncates the old bytes past what is written so far: for a run that reads the file next.
  void truncate();
  // Writes bytes already translated (translateLineEnds) behind what is buffered; bytes
  // comes back empty, its capacity kept for the next piece.
  void giveTranslated(std::string& bytes);
  // Flushes, truncates and closes; false when any write, the truncation or the close failed.
  bool close();

 protected:
  bool emit(std::string_view bytes) override;

 private:
  bool truncateOldBytes();

  std::FILE* file_ = nullptr;
  uint64_t oldSize_ = 0;  // the old file's size, until its bytes past the new ones are truncated
  std::unique_ptr<char[]> translated_;
};
