#include "dump/dump_state.h"
