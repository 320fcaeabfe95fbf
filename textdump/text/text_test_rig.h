// What the text room's tests need: a table, an image, and channels captured in memory.
#pragma once

#include <string>
#include <string_view>

#include "text/text_env.h"

struct TextTestRig {
  MemorySink console;
  MemorySink out;  // outlives io, whose output text hands it the last bytes
  Channels io{console};
  RomWindow rom{io};
  CharTable table;
  CodeSettings settings;
  TextEnv env{table, rom, settings, io};

  TextTestRig() { io.outText.openTarget(out, "out"); }
  std::string output() {
    io.outText.flush();
    return out.text();
  }
  std::string consoleText() { return console.text(); }
};
