// The dialog's log in its fixed store. Whole lines leave from the front when a piece would
// not fit, so the newest lines always stay; a single piece larger than the store (which a
// dropped name of at most 255 bytes never is) keeps only its end.
#include <cstring>

#include "flatimg.h"

namespace {

constexpr std::size_t kRoom = LogText::kStoreSize - 1;  // and the terminator

}  // namespace

void LogText::append(const char* piece) {
  std::size_t length = std::strlen(piece);
  if (length > kRoom) {
    piece += length - kRoom;
    length = kRoom;
  }
  if (size_ + length > kRoom) dropOldestLines(size_ + length - kRoom);
  std::memcpy(store_ + size_, piece, length);
  size_ += length;
  store_[size_] = '\0';
}

// Drops the fewest whole lines from the front that free needed bytes; the line still being
// written is lost only when it and the new piece would not fit even alone.
void LogText::dropOldestLines(std::size_t needed) {
  std::size_t cut = size_;
  for (std::size_t at = needed; at < size_; ++at) {
    if (store_[at - 1] == '\n') {
      cut = at;
      break;
    }
  }
  std::memmove(store_, store_ + cut, size_ - cut);
  size_ -= cut;
  store_[size_] = '\0';
}
