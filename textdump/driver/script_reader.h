// Carries out one dump script; the outcome is in the run state.
#pragma once

#include <string>

#include "driver/run_state.h"

void runScript(RunState& state, const std::string& path);
