// The state of the dump room: the two lists, the written-text marks, the bank ranges,
// the counters and the modes. One instance lives in the run state.
#pragma once

#include <array>
#include <cstdint>

#include "dump/pass_record.h"
#include "dump/pointer_list.h"
#include "dump/tuning.h"
#include "dump/written_marks.h"
#include "io/work_pool.h"

// How a pass reads a text: up to its end code, at a fixed length, or not at all.
enum class DumpMode : uint8_t { kTerminated, kFixedLength, kNoText };

struct DumpState {
  PointerList textList;
  PointerList rewindList;
  WrittenMarks written;
  std::array<int32_t, 256> bankLow{};   // lowest text start seen in each 64 KiB bank
  std::array<int32_t, 256> bankHigh{};  // highest text end seen in each bank
  int32_t textNumber = 0;
  int32_t pendingTexts = 0;
  int32_t embWriteNumber = 0;
  DumpMode dumpMode = DumpMode::kTerminated;
  bool fixedString = false;      // texts in place: a #JMP line first, #WRITE lines only
  bool warnString = false;       // a #WARN line at the end of a pass of terminated texts
  Tuning tuning;                 // what the lists are given, by the run state
  WorkPool* pool = nullptr;      // the run's threads; none: every step runs on the caller's thread
  PassRecord* record = nullptr;  // none unless a coverage map is asked for
};
