#pragma once

// How many more allocations succeed; -1 for no limit.
extern int allocationsLeft;
