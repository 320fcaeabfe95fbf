// Runs a program once with the fault-injection library preloaded (fault_injection.cpp
// tells its variables), and gathers what a sweep over the calls needs: how the program
// ended, what it wrote, and the library's report of the calls it saw. Linux only.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"

// Which call fails, and how; call empty for a run without a fault.
struct FaultSetting {
  std::string call;
  long at = 0;
  bool lasting = false;
  int signal = 0;  // raised at the call in place of its failure
};

struct FaultRun {
  bool exited = false;
  int status = -1;        // with exited
  int signal = 0;         // without it: the signal that ended the program
  bool timedOut = false;  // killed after the time allowed
  std::string out;
  std::string err;
  std::map<std::string, long> counts;  // calls seen, by name
  std::string fired;                   // "NAME FD" of the call that failed, or empty
};

namespace fault_run_detail {

inline void readReport(const std::string& path, FaultRun& run) {
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (word == "fired") {
      std::string name;
      std::string fd;
      in >> name >> fd;
      run.fired = name;
      run.fired += ' ';
      run.fired += fd;
    } else {
      in >> run.counts[word];
    }
  }
}

inline void sleepAMillisecond() {
  const timespec pause{0, 1000000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace fault_run_detail

// Runs arguments[0] in folder; logs is a folder apart for its output and the report.
inline FaultRun runWithFault(const std::string& library, const std::vector<std::string>& arguments,
                             const std::string& folder, const std::string& logs,
                             const FaultSetting& setting, int timeoutMilliseconds = 10000) {
  const std::string outPath = logs + "/out";
  const std::string errPath = logs + "/err";
  const std::string reportPath = logs + "/report";
  std::filesystem::remove(reportPath);
  std::vector<std::string> environment = {
      "LD_PRELOAD=" + library,
      "FAULT_REPORT=" + reportPath,
      "FAULT_CALL=" + setting.call,
      "FAULT_AT=" + std::to_string(setting.at),
      std::string("FAULT_LASTING=") + (setting.lasting ? "1" : "0"),
      "FAULT_SIGNAL=" + std::to_string(setting.signal)};
  for (const char* keep : {"PATH", "LANG", "LC_ALL", "HOME"}) {
    if (const char* value = std::getenv(keep)) {
      environment.push_back(keep);
      environment.back().append("=").append(value);
    }
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(folder.c_str()) != 0) {
      ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  FaultRun run;
  int raw = 0;
  for (int waited = 0;; ++waited) {
    if (::waitpid(child, &raw, WNOHANG) == child) break;
    if (waited == timeoutMilliseconds) {
      run.timedOut = true;
      ::kill(child, SIGKILL);
      ::waitpid(child, &raw, 0);
      break;
    }
    fault_run_detail::sleepAMillisecond();
  }
  run.exited = WIFEXITED(raw);
  run.status = run.exited ? WEXITSTATUS(raw) : -1;
  run.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
  run.out = readFileBytes(outPath);
  run.err = readFileBytes(errPath);
  fault_run_detail::readReport(reportPath, run);
  return run;
}
