// The command words of a dump script and the handlers they run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "driver/commands.h"

struct CommandRow {
  std::string_view word;
  CommandHandler handler;
  int32_t value = 0;  // what the handler is given as the line's value
};

// The first word of a line, past the white space in front of it.
std::string_view commandWord(std::string_view line);
// Every row, in the order in which a word is compared.
std::span<const CommandRow> commandRows();
// The row whose word is word exactly; nullptr when there is none.
const CommandRow* commandRowOf(std::string_view word);
// RAW and RAW_LOGICAL: the lines that only add a pointer to the list.
inline bool isPointerCommand(const CommandRow& row) {
  return row.handler == rawCommand || row.handler == rawLogicalCommand;
}
