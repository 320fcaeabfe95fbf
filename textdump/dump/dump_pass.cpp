#include "dump/dump_pass.h"
