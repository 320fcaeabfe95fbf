// The channels of a run captured in memory: what every room's tests start from. Each room
// that needs more extends it (rom_rig.h, text_rig.h, dump_rig.h).
#pragma once

#include <string>

#include "io/channels.h"
#include "io/sink.h"

struct CaptureRig {
  MemorySink console;
  MemorySink out;  // declared before io: the output text flushes into it when io goes
  Channels io{console};

  CaptureRig() { io.outText.openTarget(out, "out"); }
  CaptureRig(const CaptureRig&) = delete;
  CaptureRig& operator=(const CaptureRig&) = delete;

  // What reached the output text so far.
  std::string output() {
    io.outText.flush();
    return out.text();
  }
  std::string consoleText() { return console.text(); }
};
