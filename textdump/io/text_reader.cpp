/*
 * Serves characters, line pieces and raw bytes from one window, the bytes from pos_ to size_ in
 * buffer_: a chunk of a file or a whole text in memory. A new chunk replaces it once it is used
 * up. A peeked character waits in pending_, already behind pos_, and get() hands it out first.
 */
#include "io/text_reader.h"

#include <algorithm>
#include <cstring>

#include "io/file_open.h"

namespace {
constexpr size_t kChunk = 1 << 16;
TextReader::KeptTexts keptTexts = nullptr;
}  // namespace

void TextReader::openFirstFrom(KeptTexts kept) {
  keptTexts = kept;
}

std::unique_ptr<TextReader> TextReader::open(const std::string& path) {
  if (keptTexts != nullptr) {
    if (const std::string* bytes = keptTexts(path)) {
      return std::make_unique<TextReader>(std::string_view(*bytes));
    }
  }
  std::FILE* file = openFile(path, FileMode::ReadBinary);
  if (file == nullptr) return nullptr;
  return std::make_unique<TextReader>(file);
}

TextReader::TextReader(std::FILE* file)
    : file_(file), owned_(new char[kChunk]), buffer_(owned_.get()) {}

TextReader::TextReader(std::string_view bytes)
    : file_(nullptr), buffer_(bytes.data()), size_(bytes.size()) {}

TextReader::~TextReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TextReader::refill() {
  if (pos_ < size_) return true;
  if (file_ == nullptr || failed()) return false;
  size_ = std::fread(owned_.get(), 1, kChunk, file_);
  pos_ = 0;
  return size_ > 0;
}

int TextReader::rawPeek() {
  if (!refill()) return -1;
  return static_cast<unsigned char>(buffer_[pos_]);
}

int TextReader::rawGet() {
  int c = rawPeek();
  if (c >= 0) ++pos_;
  return c;
}

int TextReader::get() {
  int c;
  if (pending_ != -2) {
    c = pending_;
    pending_ = -2;
  } else {
    c = rawGet();
    // A CR that ends a chunk is already held in c, so rawPeek() may load the next chunk to look
    // for the LF.
    if (c == '\r' && rawPeek() == '\n') c = rawGet();
  }
  // Set here and not in peek(), so an end that was peeked counts once it is taken.
  if (c < 0) atEnd_ = true;
  return c;
}

int TextReader::peek() {
  if (pending_ == -2) {
    pending_ = rawGet();
    if (pending_ == '\r' && rawPeek() == '\n') pending_ = rawGet();
  }
  return pending_;
}

bool TextReader::readPiece(std::string& piece, size_t maxChars) {
  piece.clear();
  while (piece.size() < maxChars) {
    int c = get();
    if (c < 0) break;
    piece.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !piece.empty();
}

bool TextReader::readPiece(std::string_view& piece, size_t maxChars) {
  if (pending_ == -2 && pos_ < size_) {
    const char* run = buffer_ + pos_;
    size_t limit = std::min(maxChars, size_ - pos_);
    const void* lineFeed = std::memchr(run, '\n', limit);
    // Without a LF within limit, the piece may run on into the next chunk or meet the end, which
    // get() has to record, so the copying path takes over.
    if (lineFeed != nullptr) {
      size_t n = static_cast<size_t>(static_cast<const char*>(lineFeed) - run) + 1;
      if (std::memchr(run, '\r', n) == nullptr) {
        piece = {run, n};
        pos_ += n;
        return true;
      }
    }
  }
  bool taken = readPiece(spare_, maxChars);
  piece = spare_;
  return taken;
}

size_t TextReader::readBytes(char* to, size_t count) {
  size_t taken = std::min(count, size_ - pos_);
  if (taken > 0) std::memcpy(to, buffer_ + pos_, taken);
  pos_ += taken;
  // The window is used up here, so the rest goes straight to the caller and a later refill()
  // carries on behind it.
  if (taken < count && file_ != nullptr && !failed())
    taken += std::fread(to + taken, 1, count - taken, file_);
  return taken;
}

bool TextReader::skipByteOrderMark() {
  if (get() == 0xEF && get() == 0xBB && get() == 0xBF) return true;
  // Up to three characters may be taken by now; going back also clears an end met in a short file.
  rewind();
  return false;
}

size_t TextReader::fileSize() {
  if (file_ == nullptr) return size_;
  long at = std::ftell(file_);
  if (at < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
  long end = std::ftell(file_);
  std::fseek(file_, at, SEEK_SET);
  return end < 0 ? 0 : static_cast<size_t>(end);
}

void TextReader::rewind() {
  pos_ = 0;
  if (file_ != nullptr) {
    std::rewind(file_);
    // An empty window forces a fresh read from the start; a text in memory keeps its size_, since
    // nothing could load it again.
    size_ = 0;
  }
  atEnd_ = false;
  pending_ = -2;
}
