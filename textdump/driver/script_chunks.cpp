#include "driver/script_chunks.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "driver/commands.h"
#include "driver/plain_pointer_line.h"
#include "driver/script_lines.h"
#include "dump/pointer_list.h"

namespace {

// A pointer line of a long script ("RAW 400000 2170C9 p0" and its LF) is about 20 bytes.
constexpr size_t kTypicalLine = 16;

// Where the last piece that bytes hold for certain ends; 0 when none does. Without a LF only
// a full piece with a byte after it counts: a CR at its end may pair with a LF behind it.
size_t pieceCut(std::string_view bytes, size_t pieceSize) {
  size_t lineFeed = bytes.rfind('\n');
  if (lineFeed != std::string_view::npos) return lineFeed + 1;
  TextReader reader(bytes);
  std::string_view piece;
  size_t cut = 0;
  while (reader.readPiece(piece, pieceSize) && !reader.atEnd() &&
         reader.memoryTaken() < bytes.size()) {
    cut = reader.memoryTaken();
  }
  return cut;
}

bool lies(std::string_view inner, const std::string& outer) {
  std::less_equal<const char*> notAfter;
  return notAfter(outer.data(), inner.data()) &&
         notAfter(inner.data() + inner.size(), outer.data() + outer.size());
}

// The lines that preparing a chunk finds, apart from the chunk until done: counting in the
// chunks themselves, which lie side by side, would be false sharing between threads.
struct ChunkLines {
  std::vector<PreparedLine> lines;
  PointerCounts leading;

  // Counts a line about to be added, when it is a pointer line in front of every other.
  void countLeading(const PreparedLine& line, std::string_view label) {
    if (line.kind != PreparedLine::kOther && leading.lines == lines.size())
      leading.add(line, label);
  }
};

// A pointer line of the common shape (its label holds no CR, so it lies in the bytes).
void addPlainLine(const ScriptChunk& chunk, ChunkLines& found, const PlainPointerLine& plain) {
  PreparedLine prepared =
      preparePointerLine(plain.logical, plain.first, plain.text, plain.label, chunk.bytes);
  found.countLeading(prepared, plain.label);
  found.lines.push_back(prepared);
}

void prepareLine(const ScriptChunk& chunk, ChunkLines& found, std::string_view line,
                 bool wholeLine) {
  std::string_view word = commandWord(line);
  const CommandRow* row = commandRowOf(word);
  if (row == nullptr) return;
  PreparedLine prepared{};
  bool copied = !lies(line, chunk.bytes);
  std::string_view home = copied ? chunk.copies : chunk.bytes;
  if (isPointerCommand(*row)) {
    PointerOperands operands = scanPointerOperands(ScriptLine{line, word});
    prepared = preparePointerLine(row->handler == rawLogicalCommand, operands.first, operands.text,
                                  operands.label, home);
  } else {
    prepared.kind = PreparedLine::kOther;
    prepared.at = static_cast<uint32_t>(line.data() - home.data());
    prepared.size = static_cast<uint16_t>(line.size());
  }
  prepared.wholeLine = wholeLine;
  prepared.copied = copied;
  found.countLeading(prepared, chunk.textOf(prepared));
  found.lines.push_back(prepared);
}

// The lines of the chunk into found, its copies into the chunk; true when the script
// stops in it.
bool findLines(ScriptChunk& chunk, ChunkLines& found, size_t pieceSize) {
  std::string_view bytes = chunk.bytes;
  TextReader reader(bytes);
  std::string_view piece;
  PlainPointerLine plain;
  for (;;) {
    if (readPlainPointerLine(bytes, reader.memoryTaken(), pieceSize, plain)) {
      reader.skipMemory(plain.bytes);
      addPlainLine(chunk, found, plain);
      continue;
    }
    if (!reader.readPiece(piece, pieceSize)) break;
    // A piece that met the end of the file, and a line that begins with NUL, end the
    // script.
    if (reader.atEnd() || piece[0] == '\0') return true;
    std::string_view line = piece.substr(0, piece.find('\0'));
    if (isSkippedLine(line)) continue;
    if (!lies(line, chunk.bytes)) {
      size_t at = chunk.copies.size();
      chunk.copies.append(line);
      line = std::string_view(chunk.copies).substr(at);
    }
    prepareLine(chunk, found, line, piece.back() == '\n');
  }
  return chunk.last;
}

}  // namespace

bool ChunkCutter::next(ScriptChunk& chunk) {
  if (done_) return false;
  std::string& bytes = chunk.bytes;
  reserveWithSlack(bytes, carry_.size() + chunkSize_);
  // Overwritten, not cleared: growing the string fills only what the chunk's last bytes
  // did not reach, where clearing it had every read go over 32 KiB of zeros first.
  size_t had = carry_.size();
  if (bytes.size() < had) bytes.resize(had);
  std::copy(carry_.begin(), carry_.end(), bytes.begin());
  chunk.last = false;
  for (;;) {
    if (bytes.size() < had + chunkSize_) bytes.resize(had + chunkSize_);
    size_t got = reader_.readBytes(bytes.data() + had, chunkSize_);
    had += got;
    if (got < chunkSize_) {
      bytes.resize(had);
      chunk.last = done_ = true;
      return had > 0;
    }
    size_t cut = pieceCut(std::string_view(bytes).substr(0, had), pieceSize_);
    if (cut > 0) {
      carry_.assign(bytes, cut, had - cut);
      bytes.resize(cut);
      return true;
    }
  }
}

void prepareChunk(ScriptChunk& chunk, size_t pieceSize) {
  ChunkLines found;
  found.lines = std::move(chunk.lines);
  found.lines.clear();
  // Enough for lines of kTypicalLine bytes; a chunk of shorter ones grows it once, and
  // keeps what it grew to for the chunks it holds next.
  reserveWithSlack(found.lines, chunk.bytes.size() / kTypicalLine + 1);
  chunk.copies.clear();
  chunk.stops = false;
  try {
    chunk.stops = findLines(chunk, found, pieceSize);
  } catch (...) {
    chunk.failure = std::current_exception();
  }
  chunk.lines = std::move(found.lines);
  chunk.leading = found.leading;
}

PreparedLine preparePointerLine(bool logical, int32_t first, int32_t text, std::string_view label,
                                std::string_view home) {
  PreparedLine line{};
  line.kind = logical ? PreparedLine::kRawLogical : PreparedLine::kRaw;
  line.first = first;
  line.text = text;
  // An empty label may point nowhere.
  line.at = label.empty() ? 0 : static_cast<uint32_t>(label.data() - home.data());
  line.size = static_cast<uint16_t>(std::min(label.size(), kLabelChars));
  line.wholeLine = true;
  return line;
}

void PointerCounts::add(const PreparedLine& line, std::string_view label) {
  ++lines;
  logical += line.kind == PreparedLine::kRawLogical;
  labelBytes += PointerList::labelBytes(label);
}
