// A file written over its old bytes holds the new ones, then the old ones past them,
// until it is cut: a run stopped by a signal meanwhile must not leave that mixture,
// which would pass for a listing. Where files are written so (not on Windows), the
// signals that stop a run at a user's word cut the watched file at the place its
// writing has reached before the process ends as the signal would have ended it.
#pragma once

#include <cstdio>

// Watches file from now on, instead of any watched before.
void cutOnInterrupt(std::FILE* file);
// Watches no file, if file is the one watched.
void stopCuttingOnInterrupt(std::FILE* file);
