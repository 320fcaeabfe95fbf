/*
 * Ignores its arguments and console and returns 0 as status.
 */
#include "driver/entry.h"

int runTextdump(const std::vector<std::string>&, Console) { return 0; }
