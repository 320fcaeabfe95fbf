#include "dump/pass_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/dump_pass.h"
#include "testing/dump_rig.h"

namespace {

struct Seen {
  std::string text;
  std::string console;
  std::string textPlane;  // textAt() of 0x00-0x3F as digits
  std::vector<RecordedSpan> spans;
  std::vector<int32_t> firstTexts;  // the first text noted in each granule, and its label
  std::vector<std::string> labels;
  std::vector<int32_t> pointers;  // at, width, text of each, in the order met
  uint64_t listed = 0;
  uint64_t pointerCount = 0;
};

// Texts at 0x10 (two pointers), 0x12 (missed: inside the first), 0x13 (with a code the
// table lacks), 0x20 written
// before (its pointer stored just past the image), and a rewind entry at 0x08 trapped as
// code; recorded or not, on pool or not.
Seen runPass(bool recorded, WorkPool* pool) {
  DumpRig rig;
  rig.loadImage(0x208, {{0x08, std::string("B\0", 2)},
                        {0x10, std::string("AB\0Z\0", 5)},
                        {0x20, std::string("A\0", 2)}});
  rig.state.pool = pool;
  PassRecord record;
  if (recorded) rig.state.record = &record;
  rig.addText({.pointer = 0x202, .text = 0x10, .label = "A2", .stride = 2});
  rig.addText({.pointer = 0x200, .text = 0x10, .label = "A", .stride = 2});
  rig.addText({.pointer = 0x204, .text = 0x12, .label = "M", .stride = 2});
  rig.addText({.pointer = 0x206, .text = 0x13, .label = "N", .stride = 2});
  if (pool == nullptr) rig.addRewind({.pointer = 0x300, .text = 0x08});
  rig.state.written.mark(0x20);
  rig.addText({.pointer = 0x208, .text = 0x20, .label = "D", .stride = 4});
  rig.addSentinel();
  rig.state.tuning.passSpreadFrom = 1;
  rig.state.tuning.segmentEntries = 1;
  dumpPass(rig.state, rig.env);
  Seen seen;
  seen.text = rig.output();
  seen.console = rig.consoleText();
  for (int32_t a = 0; a < 0x40; ++a) seen.textPlane += static_cast<char>('0' + record.textAt(a));
  seen.spans = record.notes.spans;
  int64_t granule = -1;
  for (const auto& run : record.notes.textRuns) {
    for (const TextNote& n : run) {
      if (n.begin / record.noteBytes() == granule) continue;
      granule = n.begin / record.noteBytes();
      seen.firstTexts.push_back(n.begin);
      seen.labels.emplace_back(n.labelText());
    }
  }
  for (const auto& run : record.notes.pointerRuns) {
    for (const RecordedPointer& p : run) {
      seen.pointers.insert(seen.pointers.end(), {static_cast<int32_t>(p.at),
                                                 static_cast<int32_t>(p.width), p.textAddress});
    }
  }
  seen.listed = record.notes.listedTexts;
  seen.pointerCount = record.notes.pointers;
  return seen;
}

TEST(PassRecord, KeepsWhatThePassReadMissedAndPointedAtAndChangesNothingElse) {
  Seen plain = runPass(false, nullptr);
  Seen recorded = runPass(true, nullptr);
  EXPECT_EQ(recorded.text, plain.text);
  EXPECT_EQ(recorded.console, plain.console);
  EXPECT_EQ(plain.textPlane, std::string(0x40, '0'));
  // 0x08 is code, not a listed text; 0x10-0x12 and 0x13-0x14 are, the first read without
  // a report of a missing code; 0x20 was written before.
  EXPECT_EQ(recorded.textPlane.substr(0, 0x18), "000000000000000031121000");
  EXPECT_EQ(recorded.spans, (std::vector<RecordedSpan>{{0x08, 0x0A, SpanKind::kCodeBlock},
                                                       {0x12, 0x13, SpanKind::kMissedText}}));
  EXPECT_EQ(recorded.firstTexts, (std::vector<int32_t>{0x10, 0x13}));  // a byte a granule
  EXPECT_EQ(recorded.labels, (std::vector<std::string>{"A", "N"}));
  // The one past the image is counted, not kept.
  EXPECT_EQ(recorded.pointers,
            (std::vector<int32_t>{0x200, 2, 0x10, 0x202, 2, 0x10, 0x204, 2, 0x12, 0x206, 2, 0x13}));
  EXPECT_EQ(recorded.listed, 2u);
  EXPECT_EQ(recorded.pointerCount, 5u);
}

// The segments of a spread pass (no rewind entry, so no code block) mark the plane at once
// and hand their notes on in order.
TEST(PassRecord, ASpreadPassRecordsWhatThePassOnOneThreadRecords) {
  WorkPool pool(3);
  Seen alone = runPass(true, nullptr);
  Seen spread = runPass(true, &pool);
  alone.spans.erase(alone.spans.begin());
  alone.textPlane = alone.textPlane.substr(0x0A);
  spread.textPlane = spread.textPlane.substr(0x0A);
  EXPECT_EQ(spread.textPlane, alone.textPlane);
  EXPECT_EQ(spread.spans, alone.spans);
  EXPECT_EQ(spread.firstTexts, alone.firstTexts);
  EXPECT_EQ(spread.labels, alone.labels);
  EXPECT_EQ(spread.pointers, alone.pointers);
  EXPECT_EQ(spread.pointerCount, alone.pointerCount);
}

}  // namespace
