// Runs a program as its own process, the way a user runs it, and tells what it cost.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProcessRun {
  double seconds = 0;      // wall time from the start to the reaped exit
  long peakKilobytes = 0;  // the most resident memory it held (the kernel's ru_maxrss)
  int status = -1;         // the exit status, -1 when it did not exit normally
};

// Runs program with args, its standard output into stdoutPath and its standard error
// discarded.
ProcessRun runProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& stdoutPath = "/dev/null");

double median(std::vector<double> values);

// The processor time that the host of a virtual machine has taken back from this system
// so far (steal), all cores together, in seconds; 0 where the system does not tell.
double stolenSeconds();
