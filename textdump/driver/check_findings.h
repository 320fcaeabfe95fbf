// The findings of `textdump CHECK`: one line each, "SCRIPT:LINE: what", on standard output,
// and the count at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "io/sink.h"

class Findings {
 public:
  Findings(Sink& out, std::string script) : out_(out), script_(std::move(script)) {}

  // A finding on line (1 is the first; 0: the file as a whole).
  void add(uint64_t line, std::string_view what);
  // A line about the run that is no mistake (what DUMP_TEXT will report, for one).
  void note(std::string_view what);
  // A finding counted and not shown.
  void countHidden() { ++count_; }
  uint64_t count() const { return count_; }
  // "N findings", or "no findings".
  void writeCount();

 private:
  Sink& out_;
  std::string script_;
  uint64_t count_ = 0;
};

// text with the bytes that would not show on a console written as \xHH, in quotes.
std::string shownText(std::string_view text);
// value as upper-case hexadecimal.
std::string hexText(uint32_t value);
