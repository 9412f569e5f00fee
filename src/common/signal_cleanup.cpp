#include "common/signal_cleanup.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/input_file.h"

namespace quorvel {
namespace {

struct Entry {
  QByteArray path;
  TemporaryKind kind;
};

// Never destroyed: the clean-up thread may still use it while the program exits.
struct Registry {
  std::mutex mutex;
  std::map<long, Entry> entries;
  std::vector<std::function<void()>> tasks;
  long next = 1;
  std::atomic<bool> dying{false};  // set before the clean-up takes the mutex for good
};

Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kSignals)];
bool g_handled[std::size(kSignals)];
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};

extern "C" void wakeCleanup(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  (void)!::write(g_pipe[1], &byte, 1);
  errno = saved;
}

void restorePrevious() {
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (g_handled[i]) sigaction(kSignals[i], &g_previous[i], nullptr);
}

// A work thread may still be writing into a folder while it goes: passes until it stays gone.
void removeEverything(const std::map<long, Entry>& entries) {
  for (int pass = 0; pass < 50; ++pass) {
    bool left = false;
    for (const auto& [id, e] : entries) left |= !removeTemporary(e.path, e.kind);
    if (!left) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void cleanupLoop() {
  for (;;) {
    unsigned char byte = 0;
    const ssize_t n = ::read(g_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return;
    const int sig = byte;
    Registry& r = registry();
    // The tasks first, free to write files of their own the usual way.
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(r.mutex);
      tasks = r.tasks;
    }
    for (const auto& task : tasks) task();
    r.dying.store(true);
    // Held from here to the end, so no work thread registers or finishes a temporary.
    std::unique_lock lock(r.mutex);
    removeEverything(r.entries);
    r.entries.clear();
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (kSignals[i] == sig && g_handled[i]) sigaction(sig, &g_previous[i], nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
    // A previous handler that returns: the program goes on, with ours back in place.
    r.dying.store(false);
    struct sigaction act {};
    act.sa_handler = &wakeCleanup;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
      if (kSignals[i] == sig && g_handled[i]) sigaction(sig, &act, nullptr);
  }
}

// A forked child has the handlers but not the thread: it gets the old actions back.
void afterFork() {
  restorePrevious();
  for (int& fd : g_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  g_installed.store(false);
}

}  // namespace

RemovedOnSignal::RemovedOnSignal(const QByteArray& path, TemporaryKind kind) {
  Registry& r = registry();
  for (;;) {
    if (r.mutex.try_lock()) {
      std::lock_guard lock(r.mutex, std::adopt_lock);
      id_ = r.next++;
      r.entries.emplace(id_, Entry{path, kind});
      return;
    }
    // Made after the clean-up took its list: this thread removes it, then waits for the end.
    if (r.dying.load()) {
      removeTemporary(path, kind);
      for (;;) pause();
    }
    std::this_thread::yield();
  }
}

RemovedOnSignal::~RemovedOnSignal() {
  release();
}

RemovedOnSignal::RemovedOnSignal(RemovedOnSignal&& other) noexcept : id_(other.id_) {
  other.id_ = 0;
}

RemovedOnSignal& RemovedOnSignal::operator=(RemovedOnSignal&& other) noexcept {
  if (this != &other) {
    release();
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

void RemovedOnSignal::release() {
  if (!id_) return;
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.entries.erase(id_);
  id_ = 0;
}

TemporaryFolder::TemporaryFolder() {
  if (dir_.isValid()) guard_ = RemovedOnSignal(localFileName(dir_.path()), TemporaryKind::Folder);
}

TemporaryFolder::~TemporaryFolder() {
  // Removed before it is unregistered, so a signal in between still finds it.
  dir_.remove();
  guard_.release();
}

bool removeTemporary(const QByteArray& path, TemporaryKind kind) {
  if (path.isEmpty()) return true;
  if (kind == TemporaryKind::File) {
    ::unlink(path.constData());
  } else {
    std::error_code ec;  // remove_all takes links away without following them
    std::filesystem::remove_all(std::filesystem::path(path.toStdString()), ec);
  }
  struct stat st {};
  return ::lstat(path.constData(), &st) != 0 && errno == ENOENT;
}

bool signalCleanupInstalled() {
  return g_installed.load();
}

void addSignalCleanupTask(std::function<void()> task) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.tasks.push_back(std::move(task));
}

void installSignalCleanup() {
  if (g_installed.exchange(true)) return;
  if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
    g_installed.store(false);
    return;
  }
  fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);  // a flood of signals never blocks a handler
  static std::once_flag atFork;
  std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, &afterFork); });
  std::thread(cleanupLoop).detach();
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    g_handled[i] = false;
    if (sigaction(kSignals[i], nullptr, &g_previous[i]) != 0) continue;
    if (g_previous[i].sa_handler == SIG_IGN) continue;  // nohup and background jobs
    struct sigaction act {};
    act.sa_handler = &wakeCleanup;
    act.sa_flags = SA_RESTART;
    sigemptyset(&act.sa_mask);
    g_handled[i] = sigaction(kSignals[i], &act, nullptr) == 0;
  }
}

}  // namespace quorvel
