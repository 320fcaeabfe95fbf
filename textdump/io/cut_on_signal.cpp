#include "io/cut_on_signal.h"

#if defined(_WIN32)

void cutOnSignal(std::FILE*) {}
void stopCuttingOnSignal(std::FILE*) {}

#else

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int kSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGTERM, SIGALRM,
                            SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGABRT, SIGBUS,
                            SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP};
std::atomic<int> watched{-1};

// Only lseek, ftruncate and raise here: a signal may come at any point. The handler is
// the system's own again by now (SA_RESETHAND), and the signal raised anew waits until
// this returns (a fault's comes again from its instruction).
void cutAndEnd(int signal) {
  int descriptor = watched.exchange(-1);
  if (descriptor >= 0) {
    off_t reached = ::lseek(descriptor, 0, SEEK_CUR);
    if (reached >= 0) (void)::ftruncate(descriptor, reached);
  }
  ::raise(signal);
}

// A signal that the process was started to ignore (nohup), or that another part of the
// process handles (a sanitizer, a fuzzer), is left as it is.
void installOnce() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : kSignals) {
      struct sigaction before {};
      if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler != SIG_DFL) continue;
      struct sigaction cut {};
      cut.sa_handler = cutAndEnd;
      sigemptyset(&cut.sa_mask);
      cut.sa_flags = SA_RESETHAND;
      ::sigaction(signal, &cut, nullptr);
    }
  });
}

}  // namespace

void cutOnSignal(std::FILE* file) {
  installOnce();
  watched.store(fileno(file));
}

void stopCuttingOnSignal(std::FILE* file) {
  int expected = fileno(file);
  watched.compare_exchange_strong(expected, -1);
}

#endif
