#include "driver/run_state.h"
