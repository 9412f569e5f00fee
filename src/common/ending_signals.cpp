#include "common/ending_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

#include "common/signal_cleanup.h"

namespace quorvel {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[std::size(kEndingSignals)];
std::atomic<bool> g_listening{false};  // a handler is set
std::atomic<bool> g_taken{false};      // a signal went to it already

std::mutex g_lock;  // held while the handler runs, and while it is replaced
std::function<void(int)> g_handler;

bool g_installed = false;  // g_previous holds the actions this replaced

void restorePrevious(int sig) {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
}

extern "C" void noteEndingSignal(int sig) {
  const int saved = errno;
  if (!g_listening.load() || g_taken.exchange(true)) {
    // Delivered with the previous action once this handler returns.
    restorePrevious(sig);
    raise(sig);
  } else {
    const unsigned char b = static_cast<unsigned char>(sig);
    (void)!write(g_pipe[1], &b, 1);
  }
  errno = saved;
}

void waitLoop() {
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = read(g_pipe[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    std::unique_lock<std::mutex> lock(g_lock);
    if (!g_handler) {
      lock.unlock();
      endBySignal(b);
    }
    g_handler(b);
  }
}

void install() {
  if (pipe2(g_pipe, O_CLOEXEC) != 0) return;  // no pipe: the signals keep their old action
  std::thread(waitLoop).detach();
  g_installed = true;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    const int sig = kEndingSignals[i];
    if (sigaction(sig, nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;  // nohup and background jobs
    struct sigaction act {};
    act.sa_handler = &noteEndingSignal;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    for (int other : kEndingSignals) sigaddset(&act.sa_mask, other);
    sigaction(sig, &act, nullptr);
  }
}

}  // namespace

void setEndingSignalHandler(std::function<void(int)> onSignal) {
  static std::once_flag installed;
  std::call_once(installed, install);
  std::lock_guard<std::mutex> lock(g_lock);
  g_handler = std::move(onSignal);
  g_listening.store(bool(g_handler));
}

void endBySignal(int sig) {
  restorePrevious(sig);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  // The temporary-file clean-up only wakes its thread, which removes them and then ends the
  // process with the signal: it is given the time to.
  if (signalCleanupInstalled())
    for (int i = 0; i < 500; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A previous action that returned without ending the process: the default one.
  signal(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace quorvel
