// How the C library's heap treats the blocks a long run lets go.
#pragma once

// Asks the heap to keep blocks of up to a few hundred kilobytes that are let go, for the next ones
// to take, instead of giving each back to the system. A long run makes and lets go of such
// blocks in every phase (the chunks of the script, the pieces of the listing); given back,
// each costs a call that every thread of the process hears of, and the next phase faults in
// fresh pages in their place. For the program only: tests share the process's heap.
void keepFreedBlocksForReuse();
