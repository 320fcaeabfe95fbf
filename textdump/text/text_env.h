// What decoding one text needs: the table, the image, the code settings and the channels.
#pragma once

#include <cstdint>

#include "io/channels.h"
#include "rom/rom_window.h"
#include "text/char_table.h"

// Code set and byte order as the PC-98 dump commands store them. The extraction puts
// them back to plain and MSB at every text, so while a text is written they are always so.
enum CodeSet : int32_t { kJis98 = 0, kJis = 1, kSjis = 2, kPlainCodes = 3 };
enum ByteOrder : int32_t { kMsb = 0, kLsb = 1 };

struct CodeSettings {
  int32_t codeSet = kJis98;
  int32_t byteOrder = kMsb;
};

struct TextEnv {
  const CharTable& table;
  RomWindow& rom;
  CodeSettings& settings;
  Channels& io;
};
