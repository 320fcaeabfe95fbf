// Captured channels with an image window on them.
#pragma once

#include "rom/rom_window.h"
#include "testing/capture_rig.h"

struct RomRig : CaptureRig {
  RomWindow rom{io};
};
