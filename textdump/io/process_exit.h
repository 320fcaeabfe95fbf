// What the system does with a process that ends while it still holds memory and threads.
#pragma once

// True where ending the process takes back its memory at once and stops its threads
// wherever they are: letting go of a long run's memory first, and waking and joining its
// threads one by one, costs milliseconds that the system then does without. False on
// Windows, where a thread stopped so may hold a lock that the closing of the process's
// libraries waits for.
bool exitReclaimsThreads();
