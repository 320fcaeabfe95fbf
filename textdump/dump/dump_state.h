// The state of the dump room: the two lists, the written-text marks, the bank ranges,
// the counters and the modes. One instance lives in the run state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "dump/pass_record.h"
#include "dump/pointer_list.h"
#include "dump/written_marks.h"
#include "io/work_pool.h"

struct DumpState {
  PointerList textList;
  PointerList rewindList;
  WrittenMarks written;
  std::array<int32_t, 256> bankLow{};   // lowest text start seen in each 64 KiB bank
  std::array<int32_t, 256> bankHigh{};  // highest text end seen in each bank
  int32_t textNumber = 0;
  int32_t pendingTexts = 0;
  int32_t embWriteNumber = 0;
  int32_t dumpMode = 0;  // 0 terminated texts, 1 fixed-length texts, other: no text read
  int32_t fixedString = 0;
  int32_t warnString = 0;
  WorkPool* pool = nullptr;      // the run's threads; none: every step runs on the caller's thread
  PassRecord* record = nullptr;  // none unless a coverage map is asked for
};
