/*
 * Settles at compile time, per platform, whether exiting suffices.
 */
#include "io/process_exit.h"

bool exitReclaimsThreads() {
#if defined(_WIN32)
  return false;
#else
  return true;
#endif
}
