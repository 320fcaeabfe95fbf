/*
 * Keeps two buffers that take turns: plan gives one a range of the file, read fills its pieces at
 * separate places, and done counts the usable bytes. readBytes, ready and skip move through
 * whichever buffer covers at_; readBytes goes to the file for the rest. The fields have no lock,
 * so only read, on different pieces, suits several threads at once.
 */
#include "io/read_ahead.h"

#include <algorithm>
#include <cstring>

#include "io/read_at.h"

ReadAhead::ReadAhead(std::FILE* file, uint64_t offset, size_t pieces, size_t pieceSize)
    : file_(file),
      at_(offset),
      pieces_(std::max<size_t>(1, pieces)),
      pieceSize_(std::max<size_t>(1, pieceSize)),
      plannedEnd_(offset) {}

size_t ReadAhead::plan() {
  size_t id = older_;
  older_ ^= 1;
  Stretch& stretch = stretches_[id];
  if (stretch.bytes == nullptr) stretch.bytes.reset(new char[pieces_ * pieceSize_]);
  stretch.got.assign(pieces_, 0);
  // With two pieces of 10 planned from 0, the next stretch starts at 20, or at 35 if reads already
  // stand there.
  stretch.at = std::max(at_, plannedEnd_);
  // At size 0 the stretch covers no position, so readBytes leaves its memory alone while it is
  // refilled.
  stretch.size = 0;
  plannedEnd_ = stretch.at + pieces_ * pieceSize_;
  return id;
}

void ReadAhead::read(size_t stretch, size_t piece) {
  Stretch& into = stretches_[stretch];
  into.got[piece] = readAt(file_, into.at + piece * pieceSize_,
                           into.bytes.get() + piece * pieceSize_, pieceSize_);
}

void ReadAhead::done(size_t stretch) {
  // The stretch ends where the first piece that came short ends: the file did there.
  Stretch& read = stretches_[stretch];
  // Pieces of 10 that got 10, 4 and 0 give 14; counting beyond a short piece would include unread
  // memory.
  size_t size = 0;
  for (size_t got : read.got) {
    size += got;
    if (got < pieceSize_) break;
  }
  read.size = size;
}

size_t ReadAhead::readBytes(char* to, size_t count) {
  size_t taken = 0;
  while (taken < count) {
    const Stretch* from = nullptr;
    for (const Stretch& stretch : stretches_) {
      if (at_ >= stretch.at && at_ < stretch.at + stretch.size) from = &stretch;
    }
    size_t asked = count - taken;
    if (from != nullptr) {
      size_t start = static_cast<size_t>(at_ - from->at);
      size_t n = std::min(asked, from->size - start);
      std::memcpy(to + taken, from->bytes.get() + start, n);
      taken += n;
      at_ += n;
      continue;
    }
    // Up to the next stretch that is done, if one lies ahead, else the rest.
    for (const Stretch& stretch : stretches_) {
      // At 15 with a finished stretch at 20, only 5 bytes come from the file; the loop then
      // copies.
      if (stretch.size > 0 && stretch.at > at_) asked = std::min<uint64_t>(asked, stretch.at - at_);
    }
    size_t got = readAt(file_, at_, to + taken, asked);
    taken += got;
    at_ += got;
    if (got < asked) break;
  }
  return taken;
}

std::string_view ReadAhead::ready() const {
  for (const Stretch& stretch : stretches_) {
    if (at_ >= stretch.at && at_ < stretch.at + stretch.size) {
      auto start = static_cast<size_t>(at_ - stretch.at);
      return std::string_view(stretch.bytes.get() + start, stretch.size - start);
    }
  }
  return {};
}

void ReadAhead::skip(size_t bytes) {
  at_ += std::min(bytes, ready().size());
}
