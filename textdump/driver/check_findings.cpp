#include "driver/check_findings.h"

void Findings::add(uint64_t line, std::string_view what) {
  ++count_;
  out_.put(script_);
  if (line > 0) {
    out_.put(':');
    out_.put(std::to_string(line));
  }
  out_.put(": ");
  out_.put(what);
  out_.put('\n');
}

void Findings::note(std::string_view what) {
  out_.put(script_);
  out_.put(": note: ");
  out_.put(what);
  out_.put('\n');
}

void Findings::writeCount() {
  if (count_ == 0) {
    out_.put("no findings\n");
  } else {
    out_.put(std::to_string(count_));
    out_.put(count_ == 1 ? " finding\n" : " findings\n");
  }
}

std::string shownText(std::string_view text) {
  std::string shown = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || byte == '"' || byte == '\\') {
      char digits[Sink::kMostHexDigits];
      shown.append("\\x").append(digits, Sink::storeHex(digits, byte, 2));
    } else {
      shown += c;
    }
  }
  return shown + "\"";
}

std::string hexText(uint32_t value) {
  char digits[Sink::kMostHexDigits];
  return std::string(digits, Sink::storeHex(digits, value, 1));
}
