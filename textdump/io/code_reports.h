// The reports of codes the table lacks, as --explain and CHECK see them: each with the
// text it stands in, counted per kind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// "SJIS code =", "JIS98 code =" and "CODE =", in the order of their count lines.
enum class CodeReport { kTwoByte, kOneByte, kControl };
constexpr size_t kCodeReportKinds = 3;

// The text being written: its address and its label (empty for a rewind entry's code block).
struct ReportPlace {
  int32_t textAddress = 0;
  std::string_view label;
};

// How many reports of each kind, and the text of the first.
struct CodeReportTally {
  struct Kind {
    uint64_t count = 0;
    int32_t firstText = 0;
    std::string firstLabel;
  };
  std::array<Kind, kCodeReportKinds> kinds{};

  void note(CodeReport kind, const ReportPlace& place);
  // Adds the counts of a later part of the run: a first kept here stays first.
  void addLater(const CodeReportTally& later);
  // Adds the counts of another part of the same pass: the first is the lower text.
  void addAlongside(const CodeReportTally& other);
};
