#include "dump/embedded.h"
