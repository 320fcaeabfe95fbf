// A file written over its old bytes holds the new ones, then the old ones past them,
// until it is cut: a run ended by a signal meanwhile must not leave that mixture, which
// would pass for a whole listing. Where files are written so (not on Windows), every
// signal that ends a process by default, the user's (Ctrl-C, a closed terminal or pipe)
// and a fault's alike, first cuts the watched file where its writing has reached, and the
// process then ends as that signal would have ended it. Only SIGKILL cannot be caught.
#pragma once

#include <cstdio>

// Watches file from now on, instead of any watched before.
void cutOnSignal(std::FILE* file);
// Watches no file, if file is the one watched.
void stopCuttingOnSignal(std::FILE* file);
