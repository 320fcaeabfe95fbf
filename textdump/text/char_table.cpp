#include "text/char_table.h"
