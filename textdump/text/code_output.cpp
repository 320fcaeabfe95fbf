#include "text/code_output.h"
