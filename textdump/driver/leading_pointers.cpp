#include "driver/leading_pointers.h"

#include "dump/pointer_list.h"
#include "dump/wrapping.h"

namespace {

// The pointer lines of a chunk from a line on, up to its next line of another kind: the
// same counts as a chunk's leading ones.
struct Leading {
  size_t lines = 0;
  size_t logical = 0;
  size_t labelBytes = 0;
};

Leading leadingOf(const ScriptChunk& chunk, size_t from) {
  if (from == 0) return {chunk.leading, chunk.leadingLogical, chunk.leadingLabelBytes};
  Leading leading;
  for (size_t i = from; i < chunk.lines.size(); ++i) {
    const PreparedLine& line = chunk.lines[i];
    if (line.kind == PreparedLine::kOther) break;
    ++leading.lines;
    leading.logical += line.kind == PreparedLine::kRawLogical;
    leading.labelBytes += PointerList::labelBytes(chunk.textOf(line));
  }
  return leading;
}

}  // namespace

bool LeadingPointers::plan(RunState& state, ScriptState& script, const ScriptChunk* chunks,
                           size_t count, size_t firstLine, size_t fewest) {
  parts_.clear();
  endChunk_ = count;
  endLine_ = 0;
  size_t total = 0;
  size_t logical = 0;
  for (size_t c = 0; c < count; ++c) {
    const ScriptChunk& chunk = chunks[c];
    size_t from = c == 0 ? firstLine : 0;
    Leading leading = leadingOf(chunk, from);
    if (leading.labelBytes > LabelArena::kMostRoom) {
      parts_.clear();
      return false;
    }
    if (leading.lines > 0) {
      int32_t rawIndex =
          wrapAdd(script.rawIndex, wrapMul(script.pointerStride, static_cast<int32_t>(logical)));
      parts_.push_back({&chunk, from, leading.lines, total, rawIndex, {}, leading.labelBytes});
    }
    total += leading.lines;
    logical += leading.logical;
    if (from + leading.lines < chunk.lines.size() || chunk.failure || chunk.stops) {
      endChunk_ = c;
      endLine_ = from + leading.lines;
      break;
    }
  }
  if (total < fewest) {
    parts_.clear();
    return false;
  }
  // No pointer line, no move of the read position: a later dump reports where it stands.
  if (total == 0) return true;
  PointerEntry shape = startPointerRun(state, script);
  list_ = &state.dump.textList;
  run_ = list_->openRun(shape, state.nextSerial, total);
  for (Part& part : parts_) part.labels = list_->labelRoom(part.labelBytes);
  script_ = script;
  script.rawIndex =
      wrapAdd(script.rawIndex, wrapMul(script.pointerStride, static_cast<int32_t>(logical)));
  auto added = static_cast<uint32_t>(total);
  state.nextSerial = static_cast<int32_t>(static_cast<uint32_t>(state.nextSerial) + added);
  state.dump.pendingTexts =
      static_cast<int32_t>(static_cast<uint32_t>(state.dump.pendingTexts) + added);
  return true;
}

void LeadingPointers::fill(size_t part) {
  Part& at = parts_[part];
  const ScriptChunk& chunk = *at.chunk;
  int32_t rawIndex = at.rawIndex;
  // Moved on label by label here, not in the part: the parts lie side by side, and
  // threads writing neighbouring ones would pass their cache lines back and forth.
  LabelArena::Room labels = at.labels;
  for (size_t i = 0; i < at.lines; ++i) {
    const PreparedLine& line = chunk.lines[at.from + i];
    int32_t pointerAddress = line.first;
    if (line.kind == PreparedLine::kRawLogical) {
      pointerAddress = wrapAdd(script_.tableBase, rawIndex);
      rawIndex = wrapAdd(rawIndex, script_.pointerStride);
    }
    list_->fillSlot(run_, at.offset + i,
                    {wrapSub(line.text, script_.rawOffset), pointerAddress, chunk.textOf(line)},
                    labels);
  }
  at.labels = labels;
}
