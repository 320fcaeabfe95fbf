// What decoding needs, captured: a table, an image, the code settings and the channels.
#pragma once

#include "testing/rom_rig.h"
#include "text/char_table.h"
#include "text/text_env.h"

struct TextRig : RomRig {
  CharTable table;
  CodeSettings settings;
  TextEnv env{table, rom, settings, io};
};
