// A file read front to back, the stretches that come next read ahead by many threads at
// once: the reads that follow then only copy memory. What no stretch read ahead holds is
// read when asked for, so every byte comes as one reading of the file gives it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ReadAhead {
 public:
  // Reads file from offset on; a stretch is pieces pieces of pieceSize bytes.
  ReadAhead(std::FILE* file, uint64_t offset, size_t pieces, size_t pieceSize);

  // Plans the stretch after the last one planned (or from where the reads stand, when
  // they are past it) into the memory of the older of two; its pieces are then read by
  // read(stretch, i) on any threads, and done(stretch) makes it available. readBytes may
  // run meanwhile: it reads no stretch that is not done.
  size_t plan();
  size_t pieces() const { return pieces_; }
  void read(size_t stretch, size_t piece);
  void done(size_t stretch);
  // Takes up to count bytes as they are; fewer only at the end of the file or a failed read.
  size_t readBytes(char* to, size_t count);
  // The bytes that readBytes would give next and a stretch that is done holds; skip takes
  // some of them without a copy.
  std::string_view ready() const;
  void skip(size_t bytes);

 private:
  struct Stretch {
    // Left unwritten until read: clearing it first, on one thread, would cost more than
    // the read into it on many.
    std::unique_ptr<char[]> bytes;
    std::vector<size_t> got;  // per piece, the bytes read
    uint64_t at = 0;
    size_t size = 0;  // bytes available; 0 until done
  };

  std::FILE* file_;
  uint64_t at_;  // where the next readBytes begins
  size_t pieces_;
  size_t pieceSize_;
  uint64_t plannedEnd_;
  Stretch stretches_[2];
  size_t older_ = 0;
};
