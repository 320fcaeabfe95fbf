// One dump pass: every text of textList in address order with its header and pointer
// lines, rewind entries before them as code blocks, duplicates and missed texts reported.
#pragma once

#include "dump/dump_state.h"
#include "dump/parallel_pass.h"
#include "text/text_env.h"

// Expects textList to end with the sentinel (text address kSentinelAddress). A long pass
// is spread over state.pool as split says; what it writes is the same either way.
void dumpPass(DumpState& state, TextEnv& text, const PassSplit& split = {});
