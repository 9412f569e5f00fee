// The channel registry: handles, creating and freeing channels.
#include "platform/audio/engine/registry.h"

#include <cmath>
#include <thread>

#include "platform/audio/engine/output.h"
#include "platform/audio/engine/syncs.h"

namespace quorvel::audio {

Registry& registry() {
  static Registry* r = new Registry;  // lives for the process: threads may outlast statics
  return *r;
}

DWORD newHandle() {
  return registry().nextHandle.fetch_add(1);
}

// Returns null for an unknown or already freed handle. The shared pointer keeps the channel object
// alive if another thread frees it meanwhile, but its source may be gone by then, so callers take
// the channel's lock and test src before using it.
std::shared_ptr<Channel> findChannel(DWORD handle) {
  std::lock_guard lk(registry().m);
  auto it = registry().channels.find(handle);
  return it == registry().channels.end() ? nullptr : it->second;
}

// The handle is set before the channel enters the map, so another thread that finds it there sees
// its final handle.
DWORD registerChannel(std::shared_ptr<Channel> c) {
  c->handle = newHandle();
  std::lock_guard lk(registry().m);
  registry().channels[c->handle] = c;
  return c->handle;
}

DWORD createChannel(std::unique_ptr<Source> src, DWORD flags) {
  if (!src) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  // A decode channel can be created without an initialised engine; any other needs one.
  if (!(flags & BASS_STREAM_DECODE) && !engineInitialised()) {
    setError(BASS_ERROR_INIT);
    return 0;
  }
  auto c = std::make_shared<Channel>();
  c->flags = flags;
  c->ctype = src->ctype();
  c->src = std::move(src);
  const DWORD h = registerChannel(c);
  setError(BASS_OK);
  return h;
}

bool withSource(DWORD handle, const std::function<void(Source&)>& fn) {
  auto c = findChannel(handle);
  if (!c) {
    setError(BASS_ERROR_HANDLE);
    return false;
  }
  std::lock_guard lk(c->lock);
  if (!c->src) {
    setError(BASS_ERROR_HANDLE);
    return false;
  }
  applyQueuedChanges(*c);
  fn(*c->src);
  return true;
}

namespace {
bool apply(Source& s, const SourceChange& ch) {
  return ch.kind == SourceChange::Kind::MidiEvent ? s.sendEvent(ch.chan, ch.what, ch.param)
                                                  : s.setAttribute(ch.what, ch.value);
}
// What a queued change can be checked for without the source.
bool plausible(const SourceChange& ch) {
  if (ch.kind == SourceChange::Kind::Attribute) return std::isfinite(ch.value);
  if (ch.chan < 0 || ch.chan > 15) return false;
  switch (ch.what) {
    case MIDI_EVENT_TRANSPOSE:
      return ch.param <= 200;
    case MIDI_EVENT_TEMPO:
      return ch.param > 0 && ch.param <= 0xFFFFFF;
    case MIDI_EVENT_VOLUME:
    case MIDI_EVENT_PROGRAM:
      return ch.param <= 127;
    case MIDI_EVENT_NOTESOFF:
      return true;
  }
  return false;
}
int refused(const SourceChange& ch) {
  return ch.kind == SourceChange::Kind::MidiEvent ? BASS_ERROR_ILLPARAM : BASS_ERROR_ILLTYPE;
}
}  // namespace

void applyQueuedChanges(Channel& c) {
  ChangeQueue::Batch batch;
  // The batch is taken before src is tested, so the queue is drained even when the source has
  // gone.
  const size_t n = c.changes.take(batch);
  if (!c.src) return;
  for (size_t i = 0; i < n; ++i) apply(*c.src, batch[i]);
}

int changeSource(DWORD handle, const SourceChange& ch) {
  auto c = findChannel(handle);
  if (!c) return BASS_ERROR_HANDLE;
  // ctype is set before the channel is registered, so it can be read here without the channel's
  // lock.
  const bool midi = c->ctype == BASS_CTYPE_STREAM_MIDI;
  if (ch.kind == SourceChange::Kind::MidiEvent && !midi) return BASS_ERROR_HANDLE;
  std::unique_lock lk(c->lock, std::try_to_lock);
  if (!lk.owns_lock()) {
    // A render under way on another thread: it takes the change before its next block.
    if (!plausible(ch)) return refused(ch);
    if (c->changes.push(ch)) return BASS_OK;
    // The queue did not accept the change, so wait for the render to release the lock and apply it
    // directly. Changes queued earlier still go first.
    lk.lock();
  }
  if (!c->src) return BASS_ERROR_HANDLE;
  applyQueuedChanges(*c);
  return apply(*c->src, ch) ? BASS_OK : refused(ch);
}

bool freeChannel(DWORD handle) {
  std::shared_ptr<Channel> c;
  {
    // Finding and erasing under one lock lets a single caller win when two free the same handle;
    // the other gets false.
    std::lock_guard lk(registry().m);
    auto it = registry().channels.find(handle);
    if (it == registry().channels.end()) return false;
    c = it->second;
    registry().channels.erase(it);
  }
  // Done with neither lock held: BASS_RecordStart holds the recording lock while it registers a
  // channel, so taking that lock under the registry's could deadlock.
  if (c->isRecord) stopRecordChannel(handle, true);
  // What it rendered ahead must not be heard after it has gone (a looping stream freed by
  // its end notification would be heard starting again).
  if (!c->isRecord && c->state.load() == BASS_ACTIVE_PLAYING) dropUnheard(*c);
  std::vector<DWORD> children;
  bool insideRender = false;
  {
    std::lock_guard lk(c->lock);
    insideRender = c->renderThread == std::this_thread::get_id();
    fireSyncs(*c, BASS_SYNC_FREE, 0, kNoMaster);
    for (auto& e : c->encoders) e->stop();
    c->encoders.clear();
    c->state.store(BASS_ACTIVE_STOPPED);
    c->freed = true;
    // While a render is marked as under way, the source, chain and syncs stay in place because it
    // may still be using them.
    if (c->renderThread == std::thread::id{}) {
      c->src.reset();
      c->chain.clear();
      c->syncs.clear();
    }
    // Children are moved out so that each is freed after this channel's lock is released.
    children.swap(c->children);
  }
  retireQueued(handle, Retire::Everything, 0, insideRender ? Wait::No : Wait::Yes);
  for (DWORD ch : children) freeChannel(ch);
  return true;
}

void registerRecordChannel(std::shared_ptr<Channel> c) {
  registerChannel(std::move(c));
}

void forEachChannel(const std::function<void(Channel&)>& fn) {
  // The callback runs on a snapshot without the registry lock, so it may free or look up channels.
  // It can also meet a channel freed since the copy was made.
  std::vector<std::shared_ptr<Channel>> list;
  {
    std::lock_guard lk(registry().m);
    for (auto& [h, c] : registry().channels) list.push_back(c);
  }
  for (auto& c : list) fn(*c);
}

}  // namespace quorvel::audio
