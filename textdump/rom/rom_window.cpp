#include "rom/rom_window.h"
