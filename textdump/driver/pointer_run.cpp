#include "driver/pointer_run.h"

#include "dump/wrapping.h"

namespace {

// The raw index after count RAW_LOGICAL lines: each moves it on by the stride.
int32_t rawIndexAfter(const ScriptState& script, int32_t rawIndex, size_t count) {
  return wrapAdd(rawIndex, wrapMul(script.pointerStride, static_cast<int32_t>(count)));
}

void addCount(int32_t& counter, size_t count) {
  counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(count));
}

}  // namespace

void PointerRun::split(const PointerLines& lines) {
  auto add = [this](const PointerLines& part) {
    parts_.push_back({part, total_, rawIndexAfter(script_, script_.rawIndex, logical_), {}});
    total_ += part.counts.lines;
    logical_ += part.counts.logical;
  };
  if (lines.counts.labelBytes <= LabelArena::kMostReserved) {
    if (lines.counts.lines > 0) add(lines);
    return;
  }
  PointerLines part{lines.lines, {}, lines.texts};
  for (size_t i = 0; i < lines.counts.lines; ++i) {
    const PreparedLine& line = lines.lines[i];
    std::string_view label = lines.texts.of(line);
    if (part.counts.labelBytes + PointerList::labelBytes(label) > LabelArena::kMostReserved) {
      add(part);
      part = {&line, {}, lines.texts};
    }
    part.counts.add(line, label);
  }
  add(part);
}

void PointerRun::plan(RunState& state, ScriptState& script, std::span<const PointerLines> runs) {
  parts_.clear();
  total_ = 0;
  logical_ = 0;
  script_ = script;
  for (const PointerLines& lines : runs) split(lines);
  // No pointer line, no move of the read position: a later dump reports where it stands.
  if (total_ == 0) return;
  PointerEntry shape = startPointerRun(state, script);
  list_ = &state.dump.textList;
  run_ = list_->openRun(shape, state.nextSerial, total_);
  for (Part& part : parts_) part.labels = list_->reserveLabels(part.lines.counts.labelBytes);
  script.rawIndex = rawIndexAfter(script, script.rawIndex, logical_);
  addCount(state.nextSerial, total_);
  addCount(state.dump.pendingTexts, total_);
}

void PointerRun::fill(size_t part) {
  Part& at = parts_[part];
  const PointerLines& lines = at.lines;
  int32_t rawIndex = at.rawIndex;
  // A local copy: moving the part's own on would be false sharing with the next part.
  LabelArena::Reservation labels = at.labels;
  for (size_t i = 0; i < lines.counts.lines; ++i) {
    const PreparedLine& line = lines.lines[i];
    // RAW_LOGICAL: the first number only holds the place; the table gives the address.
    int32_t pointerAddress = line.first;
    if (line.kind == PreparedLine::kRawLogical) {
      pointerAddress = wrapAdd(script_.tableBase, rawIndex);
      rawIndex = wrapAdd(rawIndex, script_.pointerStride);
    }
    list_->fillSlot(run_, at.offset + i,
                    {wrapSub(line.text, script_.rawOffset), pointerAddress, lines.texts.of(line)},
                    labels);
  }
  at.labels = labels;
}

void addPointerLines(RunState& state, ScriptState& script, const PointerLines& lines) {
  PointerRun run;
  run.plan(state, script, std::span(&lines, 1));
  for (size_t part = 0; part < run.parts(); ++part) run.fill(part);
}
