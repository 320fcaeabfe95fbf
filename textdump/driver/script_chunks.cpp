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

// Where the last piece that bytes hold for certain ends; 0 when none does. Without a LF
// only a piece of full size counts, and only when a byte follows it: its last character
// may be a CR, which a LF behind it would have turned into a LF.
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

// Empties bytes, with room for size of them. The chunks that a string holds in turn are of
// about one size, a little more or less each time: room with some to spare is not given
// anew (fresh memory, and the old let go) for every chunk a little longer than the last.
void emptyFor(std::string& bytes, size_t size) {
  bytes.clear();
  if (bytes.capacity() < size) bytes.reserve(size + size / 4);
}

bool lies(std::string_view inner, const std::string& outer) {
  std::less_equal<const char*> notAfter;
  return notAfter(outer.data(), inner.data()) &&
         notAfter(inner.data() + inner.size(), outer.data() + outer.size());
}

// What preparing a chunk finds, kept apart from the chunk until it is done: the chunks of
// a window lie side by side, and counts that threads raised line by line in neighbouring
// chunks would pass the same cache lines back and forth between them.
struct Found {
  std::vector<PreparedLine> lines;
  size_t pointers = 0;
  size_t labelBytes = 0;
  size_t leading = 0;
  size_t leadingLogical = 0;
  size_t leadingLabelBytes = 0;
};

void countLeading(Found& found, PreparedLine::Kind kind, std::string_view label) {
  if (kind == PreparedLine::kOther) return;
  size_t labelBytes = PointerList::labelBytes(label);
  if (found.leading == found.lines.size()) {
    ++found.leading;
    found.leadingLogical += kind == PreparedLine::kRawLogical;
    found.leadingLabelBytes += labelBytes;
  }
  ++found.pointers;
  found.labelBytes += labelBytes;
}

// A pointer line of the common shape, as prepareLine would take it: the label lies in the
// bytes whether or not the line ends in CR LF, as it holds no CR. Written in place, field
// by field: a line made aside and copied in is read back whole before its fields have
// been stored, which costs the processor more than the rest of the line.
void addPlainLine(Found& found, const char* bytes, const PlainPointerLine& plain) {
  auto kind = plain.logical ? PreparedLine::kRawLogical : PreparedLine::kRaw;
  countLeading(found, kind, plain.label);
  PreparedLine& prepared = found.lines.emplace_back();
  prepared.at = plain.label.empty() ? 0 : static_cast<uint32_t>(plain.label.data() - bytes);
  prepared.first = plain.first;
  prepared.text = plain.text;
  prepared.size =
      static_cast<uint16_t>(std::min(plain.label.size(), sizeof PointerEntry::label - 1));
  prepared.kind = kind;
  prepared.copied = false;
  prepared.wholeLine = true;
}

void prepareLine(const ScriptChunk& chunk, Found& found, std::string_view line, bool wholeLine) {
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
  countLeading(found, prepared.kind, chunk.textOf(prepared));
  found.lines.push_back(prepared);
}

// The lines of the chunk into found, its copies into the chunk; true when the script
// stops in it.
bool findLines(ScriptChunk& chunk, Found& found, size_t pieceSize) {
  std::string_view bytes = chunk.bytes;
  TextReader reader(bytes);
  std::string_view piece;
  PlainPointerLine plain;
  for (;;) {
    if (readPlainPointerLine(bytes, reader.memoryTaken(), pieceSize, plain)) {
      reader.skipMemory(plain.bytes);
      addPlainLine(found, bytes.data(), plain);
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
  emptyFor(chunk.bytes, carry_.size() + chunkSize_);
  chunk.bytes.append(carry_);
  carry_.clear();
  chunk.last = false;
  for (;;) {
    size_t had = chunk.bytes.size();
    chunk.bytes.resize(had + chunkSize_);
    size_t got = reader_.readBytes(chunk.bytes.data() + had, chunkSize_);
    chunk.bytes.resize(had + got);
    if (got < chunkSize_) {
      chunk.last = done_ = true;
      return !chunk.bytes.empty();
    }
    size_t cut = pieceCut(chunk.bytes, pieceSize_);
    if (cut > 0) {
      carry_.assign(chunk.bytes, cut);
      chunk.bytes.resize(cut);
      return true;
    }
  }
}

void prepareChunk(ScriptChunk& chunk, size_t pieceSize) {
  Found found;
  found.lines = std::move(chunk.lines);
  found.lines.clear();
  chunk.copies.clear();
  chunk.stops = false;
  try {
    chunk.stops = findLines(chunk, found, pieceSize);
  } catch (...) {
    chunk.failure = std::current_exception();
  }
  chunk.lines = std::move(found.lines);
  chunk.pointers = found.pointers;
  chunk.labelBytes = found.labelBytes;
  chunk.leading = found.leading;
  chunk.leadingLogical = found.leadingLogical;
  chunk.leadingLabelBytes = found.leadingLabelBytes;
}

PreparedLine preparePointerLine(bool logical, int32_t first, int32_t text, std::string_view label,
                                std::string_view home) {
  PreparedLine line{};
  line.kind = logical ? PreparedLine::kRawLogical : PreparedLine::kRaw;
  line.first = first;
  line.text = text;
  // An empty label may point nowhere.
  line.at = label.empty() ? 0 : static_cast<uint32_t>(label.data() - home.data());
  line.size = static_cast<uint16_t>(std::min(label.size(), sizeof PointerEntry::label - 1));
  line.wholeLine = true;
  return line;
}
