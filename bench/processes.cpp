/*
 * Spawns a program with its three standard streams redirected, waits for that one child, and takes
 * wall time, peak memory and exit status from the wait. A median for repeated figures and a
 * reading of the host's steal time stand beside it. The functions share no state, and a failed
 * spawn or an unreadable /proc/stat shows up as default values instead of an exception.
 */
#include "processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>

extern char** environ;

ProcessRun runProcess(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& stdoutPath) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the arguments by this null. The other pointers borrow from
  // program and args, which outlive the call.
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    // wait4 also gives the usage of this one child; getrusage with RUSAGE_CHILDREN would give the
    // largest peak of all children reaped so far.
    if (wait4(pid, &status, 0, &usage) == pid) {
      run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      run.peakKilobytes = usage.ru_maxrss;
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // An even count averages the middle two: 1, 2, 3, 10 gives 2.5. At least one value is needed.
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double stolenSeconds() {
  // The first line of /proc/stat: "cpu", then user, nice, system, idle, iowait, irq,
  // softirq and steal, in clock ticks.
  std::ifstream stat("/proc/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  std::istringstream fields(line);
  std::string name;
  unsigned long long ticks[8] = {};
  fields >> name;
  for (unsigned long long& field : ticks) fields >> field;
  long perSecond = sysconf(_SC_CLK_TCK);
  // A line with fewer than eight numbers leaves the stream failed, so a missing steal field also
  // gives 0.
  if (!fields || name != "cpu" || perSecond <= 0) return 0;
  return static_cast<double>(ticks[7]) / static_cast<double>(perSecond);
}
