// Sync dispatch: the queue of syncs waiting to be heard and the threads that call them.
#include "platform/audio/engine/syncs.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/engine/output.h"

namespace quorvel::audio {
namespace {

struct PendingSync {
  uint64_t master;
  DWORD channel;
  DWORD sync;  // 0 = free the channel (AUTOFREE)
  DWORD data;
};

// A queued sync being called (or an AUTOFREE under way) on a dispatch thread.
struct InFlight {
  Handle channel;
  Handle sync;
  std::thread::id thread;
};

// One thread: procs do not sleep, so a second one would only add wake-ups.
constexpr size_t kDispatchThreads = 1;
// The longest the dispatcher sleeps while syncs wait for audio not yet rendered: the
// heard index then moves only when the output plays again.
constexpr int64_t kLongestWaitNs = 250'000'000;

struct SyncQueue {
  std::vector<std::thread> dispatchers;
  std::atomic<bool> running{false};
  std::mutex syncMutex;  // pending, inFlight
  std::condition_variable syncWake;
  std::condition_variable syncDone;  // an in-flight entry finished
  std::vector<PendingSync> pending;
  std::vector<InFlight> inFlight;

  SyncQueue() {
    pending.reserve(1024);
    inFlight.reserve(kDispatchThreads);
  }
};

SyncQueue& syncQueue() {
  static SyncQueue* q = new SyncQueue;  // lives for the process: threads may outlast statics
  return *q;
}

bool channelBusy(const SyncQueue& e, Handle channel) {
  return std::any_of(e.inFlight.begin(), e.inFlight.end(),
                     [&](const InFlight& f) { return f.channel == channel; });
}

// How long until the earliest of the pending syncs is heard, at the output's pace. The
// heard index moves in steps of a device buffer; a wake a little early waits once more.
std::chrono::nanoseconds untilDue(const SyncQueue& e, uint64_t heard) {
  uint64_t first = ~uint64_t{0};
  for (const PendingSync& p : e.pending)
    if (!channelBusy(e, p.channel)) first = std::min(first, p.master);
  if (first == ~uint64_t{0}) return std::chrono::nanoseconds(kLongestWaitNs);
  const uint64_t frames = first > heard ? first - heard : 0;
  const int64_t ns = int64_t(frames * 1'000'000'000ull / kRate) + 500'000;
  return std::chrono::nanoseconds(std::clamp<int64_t>(ns, 1'000'000, kLongestWaitNs));
}

// Calls queued syncs once heard. One channel's syncs are called one at a time, in order.
// Sleeps until the next one is due, or until one is queued: no polling.
void dispatchLoop() {
  SyncQueue& e = syncQueue();
  const auto self = std::this_thread::get_id();
  std::unique_lock lk(e.syncMutex);
  while (e.running.load()) {
    const uint64_t h = heardIndex();
    const bool failed = outputFailed();
    auto it = std::find_if(e.pending.begin(), e.pending.end(), [&](const PendingSync& p) {
      return (p.master <= h || failed) && !channelBusy(e, p.channel);
    });
    if (it == e.pending.end()) {
      if (e.pending.empty())
        e.syncWake.wait(lk);
      else
        e.syncWake.wait_for(lk, untilDue(e, h));
      continue;
    }
    const PendingSync p = *it;
    e.pending.erase(it);
    e.inFlight.push_back({p.channel, p.sync, self});
    lk.unlock();
    if (p.sync == 0) {
      freeChannel(p.channel);
    } else if (auto c = findChannel(p.channel)) {
      SyncEntry s;
      bool found = false;
      {
        std::lock_guard cl(c->lock);
        for (auto& x : c->syncs)
          if (x.handle == p.sync) {
            s = x;
            found = true;
          }
        if (found && s.onetime)
          std::erase_if(c->syncs, [&](const SyncEntry& x) { return x.handle == p.sync; });
      }
      if (found) s.proc(s.handle, p.channel, p.data, s.user);
    }
    lk.lock();
    std::erase_if(e.inFlight, [&](const InFlight& f) { return f.thread == self; });
    e.syncDone.notify_all();
    e.syncWake.notify_all();  // the channel's next sync may be due
  }
}
}  // namespace

void queueSync(uint64_t master, DWORD channel, DWORD sync, DWORD data) {
  {
    std::lock_guard lk(syncQueue().syncMutex);
    syncQueue().pending.push_back({master, channel, sync, data});
  }
  syncQueue().syncWake.notify_one();
}

void retireQueued(Handle channel, Retire what, Handle sync, Wait wait) {
  SyncQueue& e = syncQueue();
  const auto self = std::this_thread::get_id();
  const auto matches = [&](Handle ch, Handle sy) {
    if (ch != channel) return false;
    if (sy == 0) return what == Retire::Everything;  // AUTOFREE
    return what != Retire::OneSync || sy == sync;
  };
  std::unique_lock lk(e.syncMutex);
  std::erase_if(e.pending, [&](const PendingSync& p) { return matches(p.channel, p.sync); });
  if (wait == Wait::No) return;
  e.syncDone.wait(lk, [&] {
    return std::none_of(e.inFlight.begin(), e.inFlight.end(), [&](const InFlight& f) {
      return f.thread != self && f.sync != 0 && matches(f.channel, f.sync);
    });
  });
}

void fireSync(Channel& c, const SyncEntry& s, DWORD data, uint64_t master) {
  if (s.mixtime || master == kNoMaster) {
    if (s.onetime) {
      std::erase_if(c.syncs, [&](const SyncEntry& e) { return e.handle == s.handle; });
    }
    s.proc(s.handle, c.handle, data, s.user);
  } else {
    queueSync(master, c.handle, s.handle, data);
  }
}

void fireSyncs(Channel& c, DWORD type, DWORD data, uint64_t master) {
  fireMatching(
      c, [type](const SyncEntry& s) { return s.type == type; }, data,
      [master](const SyncEntry&) { return master; });
}

void startSyncDispatch() {
  SyncQueue& e = syncQueue();
  e.running.store(true);
  for (size_t i = 0; i < kDispatchThreads; ++i) e.dispatchers.emplace_back(dispatchLoop);
}

void stopSyncDispatch() {
  SyncQueue& e = syncQueue();
  {
    // Under the lock: a dispatcher between its check and its wait would miss the call.
    std::lock_guard sl(e.syncMutex);
    e.running.store(false);
  }
  e.syncWake.notify_all();
  for (auto& t : e.dispatchers) t.join();
  e.dispatchers.clear();
  std::lock_guard sl(e.syncMutex);
  e.pending.clear();
}

}  // namespace quorvel::audio
