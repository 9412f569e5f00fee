#pragma once
// Syncs: mix-time ones are called inline where the event falls; the others are queued with
// the output index at which they are heard and called on a dispatch thread then.
#include <algorithm>
#include <cstdint>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

// The output index of a decoding channel's events: they fire inline.
constexpr uint64_t kNoMaster = ~uint64_t{0};

// sync 0 frees the channel (AUTOFREE) when `master` is heard.
void queueSync(uint64_t master, DWORD channel, DWORD sync, DWORD data);
// What retireQueued drops of a channel's queue: one sync, all its syncs (a pending AUTOFREE
// stays), or everything.
enum class Retire { OneSync, Syncs, Everything };
enum class Wait { Yes, No };

// Drops queued syncs of the channel and, with Wait::Yes, waits for one being called on a
// dispatch thread, so none runs after the caller returns. A proc that calls this for its own
// channel does not wait for itself. Callers inside a render of the channel (a DSP or mix-time
// sync) pass Wait::No: a queued proc may be waiting for the channel lock they hold.
void retireQueued(Handle channel, Retire what, Handle sync, Wait wait);

// Fires one sync: inline for mix-time syncs and decoding channels, else when heard.
void fireSync(Channel& c, const SyncEntry& s, DWORD data, uint64_t master);

// Fires the channel's syncs that `match`, in the order they were set, without copying the
// list: a proc may set or remove syncs, and one removed before its turn is not called.
// Handles grow in the order syncs are set, so the list stays sorted by handle.
template <class Match, class Master>
void fireMatching(Channel& c, Match match, DWORD data, Master masterOf) {
  for (size_t i = 0; i < c.syncs.size();) {
    const SyncEntry s = c.syncs[i];
    if (!match(s)) {
      ++i;
      continue;
    }
    fireSync(c, s, data, masterOf(s));
    if (i < c.syncs.size() && c.syncs[i].handle == s.handle) {
      ++i;
    } else {
      i = static_cast<size_t>(
          std::upper_bound(c.syncs.begin(), c.syncs.end(), s.handle,
                           [](DWORD h, const SyncEntry& e) { return h < e.handle; }) -
          c.syncs.begin());
    }
  }
}

void fireSyncs(Channel& c, DWORD type, DWORD data, uint64_t master);

void startSyncDispatch();
// Joins the dispatch threads and drops what is still queued.
void stopSyncDispatch();

}  // namespace quorvel::audio
