#include "driver/script_reader.h"
