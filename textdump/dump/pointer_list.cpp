#include "dump/pointer_list.h"
