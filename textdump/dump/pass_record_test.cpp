#include "dump/pass_record.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "dump/dump_pass.h"
#include "testing/dump_rig.h"

namespace {

using Span = std::tuple<int32_t, int32_t, SpanKind, uint32_t>;
using Pointer = std::tuple<int32_t, int32_t, int32_t, std::string>;

struct Seen {
  std::string text;
  std::string console;
  std::vector<Span> spans;
  std::vector<Pointer> pointers;
};

// Texts at 0x10 (two pointers), 0x12 (missed: inside the first), 0x13, 0x20 written
// twice, and a rewind entry at 0x08 trapped as code; record or not, on pool or not.
Seen runPass(bool recorded, WorkPool* pool) {
  DumpRig rig;
  rig.loadImage(0x40, {{0x08, std::string("B\0", 2)},
                       {0x10, std::string("AB\0B\0", 5)},
                       {0x20, std::string("A\0", 2)}});
  rig.state.pool = pool;
  PassRecord record;
  if (recorded) rig.state.record = &record;
  rig.addText({.pointer = 0x200, .text = 0x10, .label = "A", .stride = 2});
  rig.addText({.pointer = 0x202, .text = 0x10, .label = "A2", .stride = 2});
  rig.addText({.pointer = 0x204, .text = 0x12, .label = "M", .stride = 2});
  rig.addText({.pointer = 0x206, .text = 0x13, .label = "N", .stride = 2});
  if (pool == nullptr) rig.addRewind({.pointer = 0x300, .text = 0x08});
  rig.state.written.mark(0x20);
  rig.addText({.pointer = 0x208, .text = 0x20, .label = "D", .stride = 4});
  rig.addSentinel();
  dumpPass(rig.state, rig.env, PassSplit{.minEntries = 1, .pieceEntries = 1});
  Seen seen{rig.output(), rig.consoleText(), {}, {}};
  for (const RecordedSpan& s : record.spans)
    seen.spans.emplace_back(s.begin, s.end, s.kind, s.firstPointer);
  for (const RecordedPointer& p : record.pointers) {
    seen.pointers.emplace_back(p.pointerAddress, p.textAddress, p.stride,
                               std::string(record.label(p)));
  }
  return seen;
}

TEST(PassRecord, KeepsWhatThePassReadMissedAndPointedAtAndChangesNothingElse) {
  Seen plain = runPass(false, nullptr);
  Seen recorded = runPass(true, nullptr);
  EXPECT_EQ(recorded.text, plain.text);
  EXPECT_EQ(recorded.console, plain.console);
  EXPECT_TRUE(plain.spans.empty());
  constexpr uint32_t kNone = RecordedSpan::kNoPointer;
  EXPECT_EQ(recorded.spans, (std::vector<Span>{{0x08, 0x0A, SpanKind::kCodeBlock, kNone},
                                               {0x10, 0x13, SpanKind::kListedText, 0},
                                               {0x12, 0x13, SpanKind::kMissedText, 2},
                                               {0x13, 0x15, SpanKind::kListedText, 3}}));
  EXPECT_EQ(recorded.pointers, (std::vector<Pointer>{{0x200, 0x10, 2, "A"},
                                                     {0x202, 0x10, 2, "A2"},
                                                     {0x204, 0x12, 2, "M"},
                                                     {0x206, 0x13, 2, "N"},
                                                     {0x208, 0x20, 4, "D"}}));
}

// The pieces of a spread pass (no rewind entry, so no code block) keep their records
// apart and hand them on in order.
TEST(PassRecord, ASpreadPassRecordsWhatThePassOnOneThreadRecords) {
  WorkPool pool(3);
  Seen alone = runPass(true, nullptr);
  Seen spread = runPass(true, &pool);
  std::erase(alone.spans, Span{0x08, 0x0A, SpanKind::kCodeBlock, RecordedSpan::kNoPointer});
  EXPECT_EQ(spread.spans, alone.spans);
  EXPECT_EQ(spread.pointers, alone.pointers);
}

}  // namespace
