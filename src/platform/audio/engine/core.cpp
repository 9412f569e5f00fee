// The engine core: channel registry, output device, update and sync threads, and the
// channel calls of the public API.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "platform/audio/engine/engine.h"
#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::audio {
namespace {

// One code per thread: errors set on the update or dispatch threads do not disturb what an
// application thread reads.
thread_local int tError = BASS_OK;

// The slot of a frame is found with the mask kRingFrames - 1, which works for powers of two only.
// The indexes themselves keep counting up: frame 16385 lands in slot 1.
constexpr size_t kRingFrames = 16384;  // power of two
// Frames mixed and published in one pass of updateLoop.
constexpr size_t kBlock = 512;
// A higher value leaves more room for slow decoding, but a new song or a volume change is then
// heard later.
constexpr uint64_t kTargetFill = 3072;  // ~70 ms rendered ahead of the device
// Stands for having no output position: a sync fired with it is called at once instead of being
// queued until heard.
constexpr uint64_t kNoMaster = ~uint64_t{0};

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

// Output: a single-producer single-consumer ring read by the device callback.
struct Output {
  std::vector<float> ring = std::vector<float>(kRingFrames * 2);
  // written is moved by updateLoop and consumed by the device side; the difference is what waits
  // in the ring. Both count frames since the output was created.
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> consumed{0};
  // Frames before this index are skipped unheard (stop, pause or seek of the song).
  std::atomic<uint64_t> dropTo{0};
  // Frames between the device taking audio and the listener hearing it; stays 0 for the null
  // output.
  std::atomic<uint64_t> latency{0};
  std::atomic<bool> failed{false};
  // Null while the null output is in use.
  PaStream* pa = nullptr;
  std::thread nullThread;
  std::atomic<bool> nullRun{false};

  // The ring index being heard now, kept by the device side at each pull.
  std::atomic<uint64_t> heardAt{0};
  // Silence played since the ring last ran dry (device side only).
  uint64_t dryFrames = 0;

  // Device side: never locks, allocates or decodes.
  void pull(float* out, size_t frames) {
    // Relaxed is enough, since no other thread writes this index.
    uint64_t r = consumed.load(std::memory_order_relaxed);
    // Pairs with the release store at the end of updateLoop: the samples below w are complete once
    // w is seen.
    const uint64_t w = written.load(std::memory_order_acquire);
    const uint64_t d = dropTo.load(std::memory_order_acquire);
    // Jumps over dropped audio, but not past what was written. With r at 2000, d at 4500 and w at
    // 4608, playing goes on at 4500.
    if (d > r) r = std::min(d, w);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(w - r, frames));
    for (size_t i = 0; i < n; ++i) {
      const size_t at = static_cast<size_t>((r + i) & (kRingFrames - 1)) * 2;
      // The null output passes no buffer: the frames are used up without being copied.
      if (out) {
        out[2 * i] = ring[at];
        out[2 * i + 1] = ring[at + 1];
      }
    }
    // When the ring runs short, the rest of the device buffer must be cleared, or it would play
    // whatever was in it.
    if (out && n < frames) std::memset(out + 2 * n, 0, (frames - n) * 2 * sizeof(float));
    consumed.store(r + n, std::memory_order_release);
    // While the ring is dry the device goes on playing silence, and what was still in its
    // buffer reaches the ear: the end of the last song must count as heard, or its end
    // notification would wait for audio that never comes.
    if (n > 0) dryFrames = 0;
    if (n < frames) dryFrames += frames - n;
    const uint64_t l = latency.load(std::memory_order_relaxed);
    // Example: with a latency of 1000 and the ring read up to 5000, the heard index is 4000. After
    // 600 frames of silence just 400 are still on their way, so it moves to 4600, and after 1000
    // it reaches 5000.
    const uint64_t behind = l > dryFrames ? l - dryFrames : 0;
    const uint64_t end = r + n;
    const uint64_t h = end > behind ? end - behind : 0;
    // New audio after a dry spell starts behind the silence now in the device; what was
    // heard stays heard.
    if (h > heardAt.load(std::memory_order_relaxed)) heardAt.store(h, std::memory_order_release);
  }
  uint64_t heard() const { return heardAt.load(std::memory_order_acquire); }
};

// Hands PortAudio's buffer to Output::pull. Returning paContinue at all times keeps the stream
// running through silence, so playback can start without reopening it.
int paCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
               PaStreamCallbackFlags, void* user) {
  static_cast<Output*>(user)->pull(static_cast<float*>(output), frames);
  return paContinue;
}

// PortAudio calls this when the stream ends. BASS_Free removes the callback before its own stop,
// so a planned shutdown is not taken for a lost device.
void paFinished(void* user) {
  auto* o = static_cast<Output*>(user);
  if (o->nullRun.load() || o->pa) o->failed.store(true);
}

// A notification waiting until output index master is heard. It holds handles instead of pointers,
// so a channel or sync removed in the meantime is just not found when its turn comes.
struct PendingSync {
  uint64_t master;
  DWORD channel;
  DWORD sync;  // 0 = free the channel (AUTOFREE)
  DWORD data;
};

// A queued sync being called (or an AUTOFREE under way) on a dispatch thread.
struct InFlight {
  DWORD channel;
  DWORD sync;
  // Lets retireQueued leave out the calling thread, which would otherwise wait for itself.
  std::thread::id thread;
};

// A slow proc (the end of a song waits a second) holds up only its own channel's later
// notifications: the others go on on another dispatch thread.
constexpr size_t kDispatchThreads = 4;

// State shared by the API calls and the engine's threads. reg guards the channel map, devMutex
// init and free, syncMutex the two sync lists; each channel has its own lock besides. Code that
// calls back into the application first lets go of reg and syncMutex, since a proc may call the
// API.
struct Engine {
  std::mutex reg;
  std::unordered_map<DWORD, std::shared_ptr<Channel>> channels;
  // One counter serves channels, syncs, DSPs and effects, so handles do not collide across kinds.
  // Its growth is also what keeps a channel's sync list sorted.
  std::atomic<DWORD> nextHandle{0x10000001};
  std::atomic<bool> floatDsp{false};

  std::mutex devMutex;  // init / free
  bool inited = false;
  int device = 0;
  Output* out = nullptr;
  std::atomic<float> masterVolume{1.0f};
  // The gain reached at the end of the last block, where the next ramp starts. The update thread
  // alone uses it.
  float appliedMaster = 1.0f;

  std::thread updateThread;
  std::atomic<bool> running{false};
  std::mutex wakeMutex;
  // Cuts short the idle wait of updateLoop when a channel starts to play.
  std::condition_variable wake;

  std::vector<std::thread> dispatchers;
  std::mutex syncMutex;  // pending, inFlight
  std::condition_variable syncWake;
  std::condition_variable syncDone;  // an in-flight entry finished
  std::vector<PendingSync> pending;
  std::vector<InFlight> inFlight;

  Engine() {
    // Reserved so that queueing from a render does not allocate until more than 1024 notifications
    // wait.
    pending.reserve(1024);
    inFlight.reserve(kDispatchThreads);
  }

  std::once_flag paOnce;
  bool paOk = false;
};

Engine& eng() {
  static Engine* e = new Engine;  // lives for the process: threads may outlast statics
  return *e;
}

// PortAudio is started at the first attempt to open a device, and the outcome is kept: after a
// failure it is not tried again in this process.
void ensurePortAudio() {
  std::call_once(eng().paOnce, [] { eng().paOk = paInitQuiet(); });
}

// The output index now reaching the listener, or 0 with no output open. The end of a channel, its
// queued syncs and its position are judged against it.
uint64_t heardIndex() {
  Output* o = eng().out;
  return o ? o->heard() : 0;
}

// A decoding channel is pulled by its caller and takes no part in the mix, so it has no heard
// position.
bool isDecode(const Channel& c) {
  return (c.flags & BASS_STREAM_DECODE) != 0;
}

// What is rendered ahead of the device belongs to the old state of a channel that was just
// stopped or moved: skip it, so the change is heard at once instead of ~70 ms later. Only when no
// other channel plays, since their audio is in the same ring.
void dropUnheard(const Channel& changed) {
  Output* o = eng().out;
  // A decoding channel has nothing in the ring.
  if (!o || isDecode(changed)) return;
  {
    std::lock_guard lk(eng().reg);
    for (auto& [h, c] : eng().channels)
      if (c.get() != &changed && !isDecode(*c) && !c->isRecord &&
          c->state.load() == BASS_ACTIVE_PLAYING)
        return;
  }
  // The request is just an index; the device side does the skipping at its next pull, so this call
  // never waits for it.
  o->dropTo.store(o->written.load(std::memory_order_acquire), std::memory_order_release);
}

// ---- syncs -----------------------------------------------------------------------
void queueSync(uint64_t master, DWORD channel, DWORD sync, DWORD data) {
  {
    std::lock_guard lk(eng().syncMutex);
    eng().pending.push_back({master, channel, sync, data});
  }
  eng().syncWake.notify_one();
}

// Drops the channel's queued syncs (only `sync` when not 0; AUTOFREE kept unless
// `withAutofree`) and waits for one being called on a dispatch thread, so none runs after
// the caller returns. A proc that calls this for its own channel does not wait for itself;
// nor does a call from inside a render of the channel (a DSP or mix-time sync), whose
// channel lock a queued proc may be waiting for.
void retireQueued(DWORD channel, DWORD sync, bool withAutofree, bool wait) {
  Engine& e = eng();
  const auto self = std::this_thread::get_id();
  // The entry with sync 0 is the AUTOFREE request. Stopping a channel passes withAutofree as false
  // and leaves it queued, while freeing the channel removes it too. For ordinary syncs, a sync
  // argument of 0 matches them all.
  const auto matches = [&](DWORD ch, DWORD sy) {
    return ch == channel && (sy == 0 ? withAutofree : (sync == 0 || sy == sync));
  };
  std::unique_lock lk(e.syncMutex);
  // Queued entries are dropped and running ones examined under one hold of syncMutex, so none can
  // slip from one list to the other unseen.
  std::erase_if(e.pending, [&](const PendingSync& p) { return matches(p.channel, p.sync); });
  if (!wait) return;
  // An AUTOFREE under way is not waited for, since it is itself freeing the channel.
  e.syncDone.wait(lk, [&] {
    return std::none_of(e.inFlight.begin(), e.inFlight.end(), [&](const InFlight& f) {
      return f.thread != self && f.sync != 0 && matches(f.channel, f.sync);
    });
  });
}

// Fires one sync: inline for mix-time syncs and decoding channels, else when heard.
void fireSync(Channel& c, const SyncEntry& s, DWORD data, uint64_t master) {
  if (s.mixtime || master == kNoMaster) {
    // Taken out before the call, so that if the proc makes the same event happen again, this sync
    // is not called a second time.
    if (s.onetime) {
      std::erase_if(c.syncs, [&](const SyncEntry& e) { return e.handle == s.handle; });
    }
    s.proc(s.handle, c.handle, data, s.user);
  } else {
    // A one-time sync stays in the list until the dispatch thread calls it, because it is looked
    // up there by its handle.
    queueSync(master, c.handle, s.handle, data);
  }
}

// Fires the channel's syncs that `match`, in the order they were set, without copying the
// list: a proc may set or remove syncs, and one removed before its turn is not called.
// Handles grow in the order syncs are set, so the list stays sorted by handle.
template <class Match, class Master>
void fireMatching(Channel& c, Match match, DWORD data, Master masterOf) {
  for (size_t i = 0; i < c.syncs.size();) {
    // A copy, because the proc may change the list and leave a reference hanging.
    const SyncEntry s = c.syncs[i];
    if (!match(s)) {
      ++i;
      continue;
    }
    fireSync(c, s, data, masterOf(s));
    // The entry may have been removed or shifted by its own proc, so its place is checked before
    // moving on.
    if (i < c.syncs.size() && c.syncs[i].handle == s.handle) {
      ++i;
    } else {
      // Finds the first handle greater than the one just called. With handles 10, 12 and 15, if
      // the proc of 12 removes 10 and 12, the list is just 15 and the walk goes on at index 0
      // without skipping it. A sync added by the proc lies at the end and is reached in the same
      // walk.
      i = static_cast<size_t>(
          std::upper_bound(c.syncs.begin(), c.syncs.end(), s.handle,
                           [](DWORD h, const SyncEntry& e) { return h < e.handle; }) -
          c.syncs.begin());
    }
  }
}

// For event kinds that are picked by type alone and share a single output position.
void fireSyncs(Channel& c, DWORD type, DWORD data, uint64_t master) {
  fireMatching(
      c, [type](const SyncEntry& s) { return s.type == type; }, data,
      [master](const SyncEntry&) { return master; });
}

// Receives the events a source reports while it is being read and turns them into syncs. One sink
// serves a whole render call, so base has to be set before each read.
struct ChannelSink final : SyncSink {
  Channel& c;
  uint64_t master;
  size_t base = 0;
  ChannelSink(Channel& ch, uint64_t m) : c(ch), master(m) {}
  void onSourceEvent(DWORD type, DWORD param, DWORD data, size_t frameOffset) override {
    // The frame offset counts from the start of the current read, and base adds what earlier reads
    // of the block produced. With master 5120, base 200 and offset 30, the event is heard at 5350.
    const uint64_t at = master == kNoMaster ? kNoMaster : master + base + frameOffset;
    fireMatching(
        c,
        [&](const SyncEntry& s) {
          // MIDI event syncs also match on their parameter; for the other types the parameter is
          // not compared.
          return s.type == type && (type != BASS_SYNC_MIDI_EVENT || s.param == param);
        },
        data, [at](const SyncEntry&) { return at; });
  }
};

// ---- the processing chain ---------------------------------------------------------
// Chain order: higher priority first, then the order of setting.
bool runsBefore(const ChainEntry& a, const ChainEntry& b) {
  // This order has to agree with insertChain, since runChain searches the chain with it.
  return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
}

// Runs DSP procs and effects over the block in place, each working on the result of the one before
// it. The caller holds the channel lock.
void runChain(Channel& c, float* buf, size_t frames) {
  if (c.chain.empty() || frames == 0) return;
  // Walked in place, not copied: a callback may add or remove entries, and one removed
  // before its turn is not called.
  for (size_t i = 0; i < c.chain.size() && !c.freed;) {
    const DWORD handle = c.chain[i].handle;
    // Keeps the sort position of the current entry, so the walk can find its way on if that entry
    // is removed during its own call.
    const ChainEntry key{handle, c.chain[i].priority, c.chain[i].order, nullptr, nullptr, {}};
    if (c.chain[i].fx) {
      c.chain[i].fx->process(buf, frames);
    } else if (DSPPROC* proc = c.chain[i].proc) {
      void* user = c.chain[i].user;
      // A proc gets float samples when the global setting or the channel asks for them; the byte
      // count is then 8 per stereo frame instead of 4.
      if (floatDsp() || (c.flags & BASS_SAMPLE_FLOAT)) {
        proc(handle, c.handle, buf, static_cast<DWORD>(frames * 8), user);
      } else {
        auto& pcm = c.pcm;
        // The 16-bit buffer belongs to the channel and keeps its size, so blocks of the same
        // length do not allocate again.
        if (pcm.size() < frames * 2) pcm.resize(frames * 2);
        for (size_t k = 0; k < frames * 2; ++k)
          pcm[k] = static_cast<int16_t>(std::lrint(std::clamp(buf[k], -1.0f, 1.0f) * 32767.0f));
        proc(handle, c.handle, pcm.data(), static_cast<DWORD>(frames * 4), user);
        // The proc changes the 16-bit copy, so its result has to be brought back for the next
        // entry.
        for (size_t k = 0; k < frames * 2; ++k) buf[k] = pcm[k] / 32768.0f;
      }
    }
    if (i < c.chain.size() && c.chain[i].handle == handle) {
      ++i;
    } else {
      // The current entry is gone or has moved: go on with the first entry that sorts after it, as
      // fireMatching does for syncs.
      i = static_cast<size_t>(std::upper_bound(c.chain.begin(), c.chain.end(), key, runsBefore) -
                              c.chain.begin());
    }
  }
}

// Reads from the source with syncs, loop, chain and encoders. master = output index of the
// block (kNoMaster for decoding channels).
size_t renderInner(Channel& c, float* out, size_t frames, uint64_t master);

// The one way audio leaves a channel, for the mixer as for callers that pull; the channel lock
// must be held. It returns the frames produced, and 0 once the channel has ended or been freed.
size_t render(Channel& c, float* out, size_t frames, uint64_t master) {
  if (!c.src || c.ended || c.freed) return 0;
  const auto outer = c.renderThread;
  // Lets the API calls notice that they come from a callback of this very render.
  c.renderThread = std::this_thread::get_id();
  const size_t n = renderInner(c, out, frames, master);
  // A proc may pull its own channel, so the former value is put back instead of being cleared.
  c.renderThread = outer;
  // When a callback frees the channel, freeChannel leaves the source, chain and syncs in place, as
  // they are still in use up the stack. The outermost render drops them here.
  if (c.freed && outer == std::thread::id{}) {
    c.src.reset();
    c.chain.clear();
    c.syncs.clear();
  }
  return n;
}

// Fills the block in pieces that end at position syncs and at loop points, then runs the chain
// once over all of it.
size_t renderInner(Channel& c, float* out, size_t frames, uint64_t master) {
  ChannelSink sink(c, master);
  const DWORD bpf = c.bytesPerFrame();
  size_t produced = 0;
  int loops = 0;
  while (produced < frames) {
    size_t want = frames - produced;
    const int64_t pos = c.src->positionFrames();
    for (const auto& s : c.syncs) {
      if (s.type != BASS_SYNC_POS) continue;
      const int64_t t = static_cast<int64_t>(s.param / bpf);
      // Cuts the read at the next position sync. At position 1000 with 512 frames wanted and a
      // sync at 1200, just 200 are read, so a mix-time proc that seeks acts exactly at frame 1200.
      if (t > pos && t < pos + static_cast<int64_t>(want)) want = static_cast<size_t>(t - pos);
    }
    sink.base = produced;
    const size_t got = c.src->read(out + 2 * produced, want, sink);
    // Fires the position syncs passed by this read. The range leaves out its start and takes in
    // its end, so a sync on the border of two reads fires once.
    fireMatching(
        c,
        [&](const SyncEntry& s) {
          if (s.type != BASS_SYNC_POS) return false;
          const int64_t t = static_cast<int64_t>(s.param / bpf);
          // Frame 0 has no read ending on it, so a sync there fires with the first audio from the
          // start.
          return (t > pos && t <= pos + static_cast<int64_t>(got)) ||
                 (t == 0 && pos == 0 && got > 0);
        },
        0,
        [&](const SyncEntry& s) {
          const int64_t t = static_cast<int64_t>(s.param / bpf);
          // Output position of the sync: block start, plus earlier pieces, plus the distance into
          // this piece. produced must not have been raised yet, which is why the addition follows
          // this call.
          return master == kNoMaster ? kNoMaster : master + produced + static_cast<size_t>(t - pos);
        });
    produced += got;
    // Freed or stopped by one of its own callbacks: the rest of the block is not played.
    if (c.freed || (master != kNoMaster && c.state.load() == BASS_ACTIVE_STOPPED)) break;
    // A source that gives less than was asked for is taken to be at its end.
    if (got < want) {
      // Comes before the loop test, so a looping channel reports each pass.
      fireSyncs(c, BASS_SYNC_END, 0, master == kNoMaster ? kNoMaster : master + produced);
      // A source with no audio at all is not rewound, and one call makes at most three rewinds, so
      // a very short loop cannot hold the thread here endlessly.
      if ((c.flags & BASS_SAMPLE_LOOP) && !c.freed && (got > 0 || pos > 0) && ++loops < 4) {
        c.src->seekFrames(0);
        continue;
      }
      c.ended = true;
      break;
    }
  }
  runChain(c, out, produced);
  // Encoders get the sound after DSPs and effects but before the channel and master volume, which
  // are applied later.
  for (auto& e : c.encoders) e->write(out, produced);
  return produced;
}

// Keeps the latest kHist frames of a playing channel, filed by output index modulo kHist, so that
// levels and data can be read for the moment being heard and not the one being rendered.
void writeHist(Channel& c, const float* buf, size_t frames, uint64_t endIndex) {
  // Allocated at the first block, so channels that are not played through the mixer do not carry
  // the buffer.
  if (c.hist.empty()) c.hist.assign(kHist * 2, 0.0f);
  for (size_t i = 0; i < frames; ++i) {
    const size_t at = static_cast<size_t>((endIndex - frames + i) % kHist) * 2;
    c.hist[at] = buf[2 * i];
    c.hist[at + 1] = buf[2 * i + 1];
  }
  c.histEnd = endIndex;
}

// Copies `frames` frames of recent output ending at `end` (clamped to what is kept).
void readHist(const Channel& c, float* out, size_t frames, uint64_t end) {
  // Nothing has been played yet: the answer is silence.
  if (c.hist.empty()) {
    std::memset(out, 0, frames * 2 * sizeof(float));
    return;
  }
  // The heard index can pass the last block of this channel, for example while another one plays
  // on.
  end = std::min(end, c.histEnd);
  const uint64_t oldest = c.histEnd > kHist ? c.histEnd - kHist : 0;
  for (size_t i = 0; i < frames; ++i) {
    const int64_t idx =
        static_cast<int64_t>(end) - static_cast<int64_t>(frames) + static_cast<int64_t>(i);
    // Frames from before the output began, or already overwritten, read as silence. With end at
    // 1000 and 2048 frames asked for, the first 1048 are zero.
    if (idx < static_cast<int64_t>(oldest) || idx < 0) {
      out[2 * i] = out[2 * i + 1] = 0.0f;
    } else {
      const size_t at = static_cast<size_t>(idx % kHist) * 2;
      out[2 * i] = c.hist[at];
      out[2 * i + 1] = c.hist[at + 1];
    }
  }
}

// Gain with a short ramp from the previous value, so volume changes do not click.
void applyVolume(float* buf, size_t frames, float from, float to) {
  // Skipped only when the gain both was and stays 1; any other steady gain still has to be
  // multiplied in.
  if (from == 1.0f && to == 1.0f) return;
  const size_t ramp = std::min<size_t>(frames, 256);
  for (size_t i = 0; i < frames; ++i) {
    // The ramp reaches its target on its last frame. From 1.0 to 0.5 over 256 frames, the frame at
    // i = 127 gets 0.75 and the one at i = 255 gets 0.5; later frames keep 0.5.
    const float g =
        i < ramp ? from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(ramp) : to;
    buf[2 * i] *= g;
    buf[2 * i + 1] *= g;
  }
}

// Used when the device has failed. Paused channels are stopped as well; decoding and recording
// channels do not depend on the output and go on.
void stopAllPlaying() {
  std::vector<std::shared_ptr<Channel>> list;
  {
    std::lock_guard lk(eng().reg);
    for (auto& [h, c] : eng().channels)
      if (!isDecode(*c) && !c->isRecord) list.push_back(c);
  }
  for (auto& c : list) c->state.store(BASS_ACTIVE_STOPPED);
}

// The mixing thread: gathers the playing channels, renders one block of each, adds them up and
// publishes the sum in the ring. It is the ring's one writer and stays at most kTargetFill frames
// ahead of the device.
void updateLoop() {
  Engine& e = eng();
  std::vector<float> mix(kBlock * 2), tmp(kBlock * 2);
  // The shared pointers keep a channel object alive for the block even if another thread frees it
  // meanwhile.
  std::vector<std::shared_ptr<Channel>> playing;  // kept between blocks: no allocation per block
  playing.reserve(64);
  while (e.running.load()) {
    playing.clear();
    Output* o = e.out;
    if (o->failed.load()) {
      stopAllPlaying();
      std::unique_lock lk(e.wakeMutex);
      // Keeps looping on a failed device, so that channels set to playing later are stopped too.
      e.wake.wait_for(lk, std::chrono::milliseconds(50));
      continue;
    }
    {
      // The registry is locked just to gather the list: procs called while rendering may look up
      // or free channels, which takes the same lock.
      std::lock_guard lk(e.reg);
      for (auto& [h, c] : e.channels)
        if (!isDecode(*c) && !c->isRecord && c->state.load() == BASS_ACTIVE_PLAYING && !c->ended)
          playing.push_back(c);
    }
    if (playing.empty()) {
      std::unique_lock lk(e.wakeMutex);
      e.wake.wait_for(lk, std::chrono::milliseconds(20));
      continue;
    }
    const uint64_t w = o->written.load(std::memory_order_relaxed);
    // Renders while the block still fits under the limit: 2560 waiting frames plus 512 make 3072
    // and pass, 2561 have to wait.
    if (w - o->consumed.load(std::memory_order_acquire) + kBlock > kTargetFill) {
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
      continue;
    }
    std::fill(mix.begin(), mix.end(), 0.0f);
    for (auto& c : playing) {
      std::lock_guard lk(c->lock);
      // The state is tested again under the channel lock, since the channel may have been stopped,
      // freed or ended after the list was made.
      if (c->state.load() != BASS_ACTIVE_PLAYING || !c->src || c->ended) continue;
      const int64_t s0 = c->src->positionFrames();
      const int64_t t0 = c->src->positionTicks();
      const size_t n = render(*c, tmp.data(), kBlock, w);
      // A callback may have freed the channel during the render, which drops its source; the
      // position from before then stands in.
      const int64_t s1 = c->src ? c->src->positionFrames() : s0;
      const int64_t t1 = c->src ? c->src->positionTicks() : t0;
      // Notes which stretch of the source this output block holds. heardPosition reads it later to
      // turn the heard index back into a song position.
      c->markers.push_back({w, s0, s1, t0, t1, static_cast<uint32_t>(n)});
      // Markers are dropped once a later one has been reached, so the front one covers the heard
      // index. The limit of 512 bounds the list.
      const uint64_t h = o->heard();
      while (c->markers.size() > 1 && c->markers[1].master <= h) c->markers.pop_front();
      while (c->markers.size() > 512) c->markers.pop_front();
      // Stored before the volume is applied, so levels and spectra do not follow the volume
      // control.
      writeHist(*c, tmp.data(), n, w + n);
      const float vol = c->volume.load();
      applyVolume(tmp.data(), n, c->appliedVolume, vol);
      c->appliedVolume = vol;
      // Just n frames are added; a channel that ended inside the block leaves the rest of its
      // share silent.
      for (size_t i = 0; i < n * 2; ++i) mix[i] += tmp[i];
      if (c->ended) {
        // The source is finished but its last frames are still ahead of the listener. The index is
        // kept so that BASS_ChannelIsActive can tell when they have been heard.
        c->endMaster = w + n;
        c->endPending = true;
        // Queued after the END syncs that the render put in the queue for the same index, so those
        // are called before the channel is freed.
        if (c->flags & BASS_STREAM_AUTOFREE) queueSync(w + n, c->handle, 0, 0);
      }
    }
    const float mv = e.masterVolume.load();
    // The sum is not clipped here; master volume has its own ramp, separate from those of the
    // channels.
    applyVolume(mix.data(), kBlock, e.appliedMaster, mv);
    e.appliedMaster = mv;
    for (size_t i = 0; i < kBlock; ++i) {
      const size_t at = static_cast<size_t>((w + i) & (kRingFrames - 1)) * 2;
      o->ring[at] = mix[2 * i];
      o->ring[at + 1] = mix[2 * i + 1];
    }
    // Publishing comes last: the release store makes the samples visible to the device side before
    // the new index.
    o->written.store(w + kBlock, std::memory_order_release);
  }
}

// True while a dispatch thread works for the channel. The caller must hold syncMutex, which guards
// inFlight.
bool channelBusy(const Engine& e, DWORD channel) {
  return std::any_of(e.inFlight.begin(), e.inFlight.end(),
                     [&](const InFlight& f) { return f.channel == channel; });
}

// Calls queued syncs once heard. One channel's syncs are called one at a time, in order.
void dispatchLoop() {
  Engine& e = eng();
  const auto self = std::this_thread::get_id();
  std::unique_lock lk(e.syncMutex);
  while (e.running.load()) {
    const uint64_t h = heardIndex();
    const bool failed = e.out && e.out->failed.load();
    // Takes the first entry that is due and whose channel is idle. After a device failure the
    // heard index stands still, so every entry then counts as due instead of waiting for ever.
    auto it = std::find_if(e.pending.begin(), e.pending.end(), [&](const PendingSync& p) {
      return (p.master <= h || failed) && !channelBusy(e, p.channel);
    });
    if (it == e.pending.end()) {
      // The device side does not signal as the heard index moves on, so with entries waiting it is
      // polled every 2 ms. An empty queue needs no such hurry.
      e.syncWake.wait_for(lk, std::chrono::milliseconds(e.pending.empty() ? 50 : 2));
      continue;
    }
    const PendingSync p = *it;
    e.pending.erase(it);
    // Moved from pending to inFlight under one hold of the lock, so retireQueued finds it in one
    // list or the other.
    e.inFlight.push_back({p.channel, p.sync, self});
    lk.unlock();
    // The AUTOFREE request. freeChannel does not wait for this entry, which belongs to the same
    // thread.
    if (p.sync == 0) {
      freeChannel(p.channel);
    } else if (auto c = findChannel(p.channel)) {
      // The sync is looked up again, as it may have been removed since it was queued. It is copied
      // so that the proc runs without the channel lock and may take its time or call the API.
      SyncEntry s;
      bool found = false;
      {
        std::lock_guard cl(c->lock);
        for (auto& x : c->syncs)
          if (x.handle == p.sync) {
            s = x;
            found = true;
          }
        // Removed in the same hold of the lock as the lookup: a one-time sync queued twice is
        // found just once and so called once.
        if (found && s.onetime)
          std::erase_if(c->syncs, [&](const SyncEntry& x) { return x.handle == p.sync; });
      }
      if (found) s.proc(s.handle, p.channel, p.data, s.user);
    }
    lk.lock();
    // A thread has at most one entry here, so its id is enough to find it.
    std::erase_if(e.inFlight, [&](const InFlight& f) { return f.thread == self; });
    e.syncDone.notify_all();
    e.syncWake.notify_all();  // the channel's next sync may be due
  }
}

// Opens the default device for stereo float output. False means that nothing was left open, and
// the caller turns to the null output. Device 0 asks for that directly; the other values accepted
// by BASS_Init all lead to the default device.
bool openOutput(int device, Output* o) {
  if (device == 0) return false;
  // QUORVEL_AUDIO_OUTPUT=null keeps the program off the sound card (headless runs, and
  // tests that must not play into the device other tests record from).
  if (const char* v = std::getenv("QUORVEL_AUDIO_OUTPUT"); v && std::strcmp(v, "null") == 0)
    return false;
  ensurePortAudio();
  if (!eng().paOk) return false;
  const PaDeviceIndex dev = Pa_GetDefaultOutputDevice();
  if (dev == paNoDevice) return false;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
  if (!info || info->maxOutputChannels < 2) return false;
  PaStreamParameters p{};
  p.device = dev;
  p.channelCount = 2;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = info->defaultLowOutputLatency;
  if (Pa_OpenStream(&o->pa, nullptr, &p, kRate, 256, paClipOff, paCallback, o) != paNoError) {
    // A null pa is what tells the rest of the engine that there is no PortAudio stream to close.
    o->pa = nullptr;
    return false;
  }
  Pa_SetStreamFinishedCallback(o->pa, paFinished);
  if (Pa_StartStream(o->pa) != paNoError) {
    Pa_CloseStream(o->pa);
    o->pa = nullptr;
    return false;
  }
  const PaStreamInfo* si = Pa_GetStreamInfo(o->pa);
  // PortAudio gives the latency in seconds; 0.02 s become 882 frames. Without stream info it
  // counts as 0, and audio is then taken as heard once it is pulled.
  o->latency.store(si ? static_cast<uint64_t>(si->outputLatency * kRate) : 0);
  return true;
}

// The null output: consumes the ring in real time, paced by the clock.
void startNullOutput(Output* o) {
  o->nullRun.store(true);
  o->nullThread = std::thread([o] {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    constexpr size_t kChunk = 441;  // 10 ms
    while (o->nullRun.load()) {
      // Sleeps until a fixed time and not for a fixed span, so a late wake-up is made up for in
      // the next rounds and the pace does not drift.
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      // A failed output uses up nothing more, which makes the null output behave like a device
      // that has stopped.
      if (o->failed.load()) continue;
      o->pull(nullptr, kChunk);
    }
  });
}

}  // namespace

// PortAudio probes every host API at start-up; ALSA and JACK complain on stderr about
// devices that are not there. Those messages mean nothing to the user.
bool paInitQuiet() {
  // The error stream belongs to the whole process, so two callers must not redirect it at the same
  // time.
  static std::mutex m;
  std::lock_guard lk(m);
  snd_lib_error_set_handler(silentAlsa);
  // Text already buffered goes to the real stderr before the descriptor is swapped.
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int devnull = ::open("/dev/null", O_WRONLY);
  // Redirects only if the original was saved as well, since otherwise stderr could not be brought
  // back.
  if (saved >= 0 && devnull >= 0) ::dup2(devnull, 2);
  const bool okInit = Pa_Initialize() == paNoError;
  if (saved >= 0 && devnull >= 0) ::dup2(saved, 2);
  if (devnull >= 0) ::close(devnull);
  if (saved >= 0) ::close(saved);
  return okInit;
}

// ---- shared engine pieces -------------------------------------------------------------
int lastError() {
  return tError;
}
void setError(int code) {
  tError = code;
}
bool floatDsp() {
  return eng().floatDsp.load();
}
// Takes devMutex, so it must not be called by code that already holds it.
bool engineInitialised() {
  std::lock_guard lk(eng().devMutex);
  return eng().inited;
}
// Besides being unique, handles grow with each call; fireMatching relies on that order.
DWORD newHandle() {
  return eng().nextHandle.fetch_add(1);
}

std::shared_ptr<Channel> findChannel(DWORD handle) {
  std::lock_guard lk(eng().reg);
  auto it = eng().channels.find(handle);
  return it == eng().channels.end() ? nullptr : it->second;
}

// The handle is filled in before the channel enters the map, so nobody can find one that does not
// know its own handle.
DWORD registerChannel(std::shared_ptr<Channel> c) {
  c->handle = newHandle();
  std::lock_guard lk(eng().reg);
  eng().channels[c->handle] = c;
  return c->handle;
}

DWORD createChannel(std::unique_ptr<Source> src, DWORD flags) {
  if (!src) {
    setError(BASS_ERROR_ILLPARAM);
    return 0;
  }
  // A decoding channel works without an output, so it can be made before BASS_Init.
  if (!(flags & BASS_STREAM_DECODE) && !engineInitialised()) {
    setError(BASS_ERROR_INIT);
    return 0;
  }
  auto c = std::make_shared<Channel>();
  c->flags = flags;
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
  // A channel found just before another thread freed it has lost its source; it is reported like
  // an unknown handle.
  if (!c->src) {
    setError(BASS_ERROR_HANDLE);
    return false;
  }
  fn(*c->src);
  return true;
}

// Pulls like a decoding read: with kNoMaster, syncs are called inside this call.
size_t pullChannel(Channel& c, float* out, size_t frames) {
  std::lock_guard lk(c.lock);
  return render(c, out, frames, kNoMaster);
}

// As pullChannel, but by handle and with the volume on request, because render itself leaves the
// volume out. An unknown handle counts as ended, so a caller that loops until the end will finish.
size_t pullChannelByHandle(DWORD handle, float* out, size_t frames, bool applyVol, bool* ended) {
  auto c = findChannel(handle);
  if (!c) {
    if (ended) *ended = true;
    return 0;
  }
  std::lock_guard lk(c->lock);
  const size_t n = render(*c, out, frames, kNoMaster);
  if (applyVol) {
    const float v = c->volume.load();
    applyVolume(out, n, c->appliedVolume, v);
    // Kept for the next pull, so the volume goes on smoothly from one block to the next.
    c->appliedVolume = v;
  }
  if (ended) *ended = c->ended || !c->src;
  return n;
}

bool seekChannelFrames(DWORD handle, int64_t frame) {
  auto c = findChannel(handle);
  if (!c) return false;
  std::lock_guard lk(c->lock);
  if (!c->src || !c->src->seekFrames(frame)) return false;
  // Without this, render would go on returning 0 after a seek back from the end.
  c->ended = false;
  return true;
}

// Gives the source's read position, not the heard one; -1 stands for an unknown handle or a
// channel without source.
int64_t channelPositionFrames(DWORD handle) {
  auto c = findChannel(handle);
  if (!c) return -1;
  std::lock_guard lk(c->lock);
  return c->src ? c->src->positionFrames() : -1;
}

int64_t channelLengthFrames(DWORD handle) {
  auto c = findChannel(handle);
  if (!c) return -1;
  std::lock_guard lk(c->lock);
  return c->src ? c->src->lengthFrames() : -1;
}

// Takes the channel out of the registry, tells its FREE syncs, ends its encoders, drops what it
// holds and then frees its children. It works from any thread, including from a callback of the
// channel itself.
bool freeChannel(DWORD handle) {
  std::shared_ptr<Channel> c;
  {
    std::lock_guard lk(eng().reg);
    auto it = eng().channels.find(handle);
    if (it == eng().channels.end()) return false;
    c = it->second;
    // Removed first, so of two threads freeing the same handle just one goes on and the other gets
    // false.
    eng().channels.erase(it);
  }
  if (c->isRecord) stopRecordChannel(handle, true);
  std::vector<DWORD> children;
  bool insideRender = false;
  {
    std::lock_guard lk(c->lock);
    insideRender = c->renderThread == std::this_thread::get_id();
    // Called at once and under the lock, while the source is still there for the procs.
    fireSyncs(*c, BASS_SYNC_FREE, 0, kNoMaster);
    // Encoders are stopped explicitly before they are dropped, so their output is finished.
    for (auto& e : c->encoders) e->stop();
    c->encoders.clear();
    c->state.store(BASS_ACTIVE_STOPPED);
    c->freed = true;
    // The lock is held here, so a set renderThread means that this call comes from inside a render
    // on the same thread. The source and lists are then left for render to drop on its way out.
    if (c->renderThread == std::thread::id{}) {
      c->src.reset();
      c->chain.clear();
      c->syncs.clear();
    }
    // Taken out under the lock but freed after it is released, so that no two channel locks are
    // held together.
    children.swap(c->children);
  }
  // Comes after the lock is released, since a proc being called may be waiting for it. On return
  // no queued sync of the channel will start any more.
  retireQueued(handle, 0, true, !insideRender);
  for (DWORD ch : children) freeChannel(ch);
  return true;
}

void registerRecordChannel(std::shared_ptr<Channel> c) {
  registerChannel(std::move(c));
}

// Walks a copy of the list, so fn runs without the registry lock and may look up or free channels.
// A channel freed meanwhile can still be passed to fn, and fn has to take the channel lock itself
// if it needs it.
void forEachChannel(const std::function<void(Channel&)>& fn) {
  std::vector<std::shared_ptr<Channel>> list;
  {
    std::lock_guard lk(eng().reg);
    for (auto& [h, c] : eng().channels) list.push_back(c);
  }
  for (auto& c : list) fn(*c);
}

namespace testing {
// Sets the same flag as a device that stops on its own, so everything after it takes the normal
// failure path.
void failOutputDevice() {
  std::lock_guard lk(eng().devMutex);
  if (eng().out) eng().out->failed.store(true);
}
uint64_t outputLatencyFrames() {
  std::lock_guard lk(eng().devMutex);
  return eng().out ? eng().out->latency.load() : 0;
}
uint64_t renderAheadFrames() {
  return kTargetFill;
}
bool usingRealOutput() {
  std::lock_guard lk(eng().devMutex);
  return eng().out && eng().out->pa;
}
}  // namespace testing

}  // namespace quorvel::audio

using namespace quorvel::audio;

namespace {
// Start of the channel calls: an unknown handle sets BASS_ERROR_HANDLE, and the caller just
// returns its own failure value.
std::shared_ptr<Channel> channelOrError(DWORD handle) {
  auto c = findChannel(handle);
  if (!c) setError(BASS_ERROR_HANDLE);
  return c;
}
BOOL ok() {
  setError(BASS_OK);
  return 1;
}
BOOL fail(int code) {
  setError(code);
  return 0;
}
// Failure value of the calls that return a position or length; 0 would be a valid answer there.
constexpr QWORD kQFail = ~QWORD{0};
}  // namespace

// ---- core ---------------------------------------------------------------------------------
BOOL BASS_Init(int device, DWORD /*freq*/, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  Engine& e = eng();
  std::lock_guard lk(e.devMutex);
  if (e.inited) return fail(BASS_ERROR_ALREADY);
  // Device -1, 0 and 1 are accepted; 0 leads to the null output.
  if (device < -1 || device > 1) return fail(BASS_ERROR_DEVICE);
  auto* o = new Output;
  if (!openOutput(device, o)) startNullOutput(o);
  // Set before the threads start, because updateLoop uses the output without testing for null.
  e.out = o;
  e.device = device;
  e.inited = true;
  e.running.store(true);
  e.updateThread = std::thread(updateLoop);
  for (size_t i = 0; i < kDispatchThreads; ++i) e.dispatchers.emplace_back(dispatchLoop);
  return ok();
}

BOOL BASS_Free() {
  Engine& e = eng();
  {
    std::lock_guard lk(e.devMutex);
    if (!e.inited) return fail(BASS_ERROR_INIT);
  }
  // Free every channel first so encoders are finalised and syncs stop.
  std::vector<DWORD> handles;
  {
    std::lock_guard lk(e.reg);
    // Handles are collected first, since freeChannel changes the map and takes the same lock.
    // Recording channels outlive the output.
    for (auto& [h, c] : e.channels)
      if (!c->isRecord) handles.push_back(h);
  }
  for (DWORD h : handles) freeChannel(h);
  std::lock_guard lk(e.devMutex);
  // The flag ends the loops and the wake-ups shorten their waits. All threads are joined before
  // the output is deleted, as they read from it until then.
  e.running.store(false);
  e.wake.notify_all();
  e.syncWake.notify_all();
  if (e.updateThread.joinable()) e.updateThread.join();
  for (auto& t : e.dispatchers) t.join();
  e.dispatchers.clear();
  {
    // Entries left behind would otherwise be taken up by the dispatch threads of the next init,
    // with indexes of an output that is gone.
    std::lock_guard sl(e.syncMutex);
    e.pending.clear();
  }
  Output* o = e.out;
  if (o->pa) {
    // Without this the stop below would end in paFinished and mark the output as failed.
    Pa_SetStreamFinishedCallback(o->pa, nullptr);
    Pa_StopStream(o->pa);
    Pa_CloseStream(o->pa);
    o->pa = nullptr;
  }
  o->nullRun.store(false);
  // The thread pulls from the output, so it has to finish before the delete.
  if (o->nullThread.joinable()) o->nullThread.join();
  e.out = nullptr;
  delete o;
  e.inited = false;
  e.masterVolume.store(1.0f);
  return ok();
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
  if (option != BASS_CONFIG_FLOATDSP) return fail(BASS_ERROR_ILLTYPE);
  eng().floatDsp.store(value != 0);
  return ok();
}

DWORD BASS_GetConfig(DWORD option) {
  if (option != BASS_CONFIG_FLOATDSP) {
    setError(BASS_ERROR_ILLTYPE);
    return ~DWORD{0};
  }
  setError(BASS_OK);
  return eng().floatDsp.load() ? 1 : 0;
}

DWORD BASS_GetVersion() {
  return 0x02040000 | 0x1100;
}
int BASS_ErrorGetCode() {
  return lastError();
}

BOOL BASS_SetVolume(float volume) {
  if (!engineInitialised()) return fail(BASS_ERROR_INIT);
  // The negated test refuses NaN as well as values outside 0 to 1. updateLoop picks the new value
  // up at its next block and ramps to it.
  if (!(volume >= 0.0f && volume <= 1.0f)) return fail(BASS_ERROR_ILLPARAM);
  eng().masterVolume.store(volume);
  return ok();
}

float BASS_GetVolume() {
  if (!engineInitialised()) {
    setError(BASS_ERROR_INIT);
    return -1.0f;
  }
  setError(BASS_OK);
  return eng().masterVolume.load();
}

BOOL BASS_StreamFree(HSTREAM handle) {
  if (!freeChannel(handle)) return fail(BASS_ERROR_HANDLE);
  return ok();
}

BOOL BASS_MusicFree(HMUSIC handle) {
  return BASS_StreamFree(handle);
}

// ---- transport ------------------------------------------------------------------------------
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (c->isRecord) {
    c->state.store(BASS_ACTIVE_PLAYING);
    return ok();
  }
  if (isDecode(*c)) return fail(BASS_ERROR_DECODE);
  if (!engineInitialised()) return fail(BASS_ERROR_INIT);
  if (eng().out && eng().out->failed.load()) return fail(BASS_ERROR_START);
  {
    std::lock_guard lk(c->lock);
    if (!c->src) return fail(BASS_ERROR_HANDLE);
    // An ended channel is rewound even without restart. Its markers belong to the old run and
    // would mislead heardPosition.
    if (restart || c->ended) {
      c->src->seekFrames(0);
      c->markers.clear();
      c->ended = false;
    }
    c->endPending = false;
    // Set last under the lock, so the update thread does not render the channel before the rewind
    // is done.
    c->state.store(BASS_ACTIVE_PLAYING);
  }
  // With nothing playing, updateLoop sleeps for up to 20 ms; this lets it start sooner.
  eng().wake.notify_all();
  return ok();
}

BOOL BASS_ChannelPause(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (isDecode(*c)) return fail(BASS_ERROR_DECODE);
  if (c->state.load() != BASS_ACTIVE_PLAYING) return fail(BASS_ERROR_NOPLAY);
  // What was rendered ahead plays out: dropping it would lose that much of the song at
  // resume, since the source has already moved past it.
  c->state.store(BASS_ACTIVE_PAUSED);
  return ok();
}

BOOL BASS_ChannelStop(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (c->isRecord) {
    stopRecordChannel(handle, false);
    c->state.store(BASS_ACTIVE_STOPPED);
    return ok();
  }
  // Changed before the lock is taken: a mixing render under way sees the new state after its
  // current read and breaks off.
  const bool wasPlaying = c->state.exchange(BASS_ACTIVE_STOPPED) == BASS_ACTIVE_PLAYING;
  if (wasPlaying) dropUnheard(*c);
  bool insideRender = false;
  {
    // Waits for a render under way, whose DSPs and mix-time syncs would run after we return.
    std::lock_guard lk(c->lock);
    insideRender = c->renderThread == std::this_thread::get_id();
  }
  // Must come after the lock is released, because a proc in progress may need it. AUTOFREE entries
  // stay queued.
  retireQueued(handle, 0, false, !insideRender);
  return ok();
}

DWORD BASS_ChannelIsActive(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return BASS_ACTIVE_STOPPED;
  setError(BASS_OK);
  if (c->isRecord) return static_cast<DWORD>(c->state.load());
  std::lock_guard lk(c->lock);
  if (isDecode(*c)) return (c->ended || !c->src) ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING;
  if (eng().out && eng().out->failed.load()) c->state.store(BASS_ACTIVE_STOPPED);
  int st = c->state.load();
  // Playing turns to stopped here, when a caller asks after the last frame was heard; no thread
  // changes the state at that moment by itself.
  if (st == BASS_ACTIVE_PLAYING && c->endPending && heardIndex() >= c->endMaster) {
    c->state.store(BASS_ACTIVE_STOPPED);
    st = BASS_ACTIVE_STOPPED;
  }
  return static_cast<DWORD>(st);
}

namespace {
// Heard position of a playing channel in frames (or ticks).
int64_t heardPosition(Channel& c, bool ticks) {
  const int64_t now = ticks ? c.src->positionTicks() : c.src->positionFrames();
  if (isDecode(c) || c.markers.empty()) return now;
  const uint64_t h = heardIndex();
  while (c.markers.size() > 1 && c.markers[1].master <= h) c.markers.pop_front();
  const Marker& m = c.markers.front();
  const int64_t a = ticks ? m.tickStart : m.srcStart;
  const int64_t b = ticks ? m.tickEnd : m.srcEnd;
  if (h <= m.master || m.frames == 0) return a;
  if (h >= m.master + m.frames) return b;  // between blocks: the end of the last one heard
  if (b < a) return a;                     // looped inside the block
  // Example: a block at output index 5120 with 512 frames holds source frames 10000 to 10512. With
  // the heard index at 5376, half the block has been heard, which gives 10256.
  return a + static_cast<int64_t>((b - a) * static_cast<double>(h - m.master) / m.frames);
}
}  // namespace

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  if (mode == BASS_POS_MIDI_TICK) {
    if (c->src->positionTicks() < 0) {
      setError(BASS_ERROR_NOTAVAIL);
      return kQFail;
    }
    setError(BASS_OK);
    // Ticks are not linear in frames across tempo changes: ask the source when it can tell.
    const int64_t t = c->src->ticksAtFrame(heardPosition(*c, false));
    // A negative answer from ticksAtFrame means that the source cannot tell, and the ticks are
    // interpolated between the block's ends.
    return static_cast<QWORD>(t >= 0 ? t : heardPosition(*c, true));
  }
  if (mode != BASS_POS_BYTE) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  setError(BASS_OK);
  return static_cast<QWORD>(heardPosition(*c, false)) * c->bytesPerFrame();
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) return fail(BASS_ERROR_NOTAVAIL);
  bool done = false;
  if (mode == BASS_POS_MIDI_TICK) {
    done = c->src->seekTicks(static_cast<int64_t>(pos));
  } else if (mode == BASS_POS_BYTE) {
    const int64_t len = c->src->lengthFrames();
    const int64_t f = static_cast<int64_t>(pos / c->bytesPerFrame());
    // The end itself is a valid target; the test is skipped when the source does not know its
    // length.
    if (len >= 0 && f > len) return fail(BASS_ERROR_POSITION);
    done = c->src->seekFrames(f);
  } else {
    return fail(BASS_ERROR_NOTAVAIL);
  }
  if (!done) return fail(BASS_ERROR_POSITION);
  // The end and marker state is reset after the seek has worked, so a failed one leaves the
  // channel as it was.
  c->ended = false;
  c->endPending = false;
  c->markers.clear();
  if (c->state.load() == BASS_ACTIVE_PLAYING) dropUnheard(*c);
  // Ties the sync to the next block to be written, the first one from the new position. With
  // kNoMaster it is called before this function returns.
  const uint64_t master =
      isDecode(*c) ? kNoMaster : (eng().out ? eng().out->written.load() : kNoMaster);
  fireSyncs(*c, BASS_SYNC_SETPOS, 0, master);
  return ok();
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  std::lock_guard lk(c->lock);
  if (!c->src || c->isRecord) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  // Other modes become -1 and are reported as not available, like a source without that kind of
  // length.
  const int64_t n = mode == BASS_POS_MIDI_TICK ? c->src->lengthTicks()
                    : mode == BASS_POS_BYTE    ? c->src->lengthFrames()
                                               : -1;
  if (n < 0) {
    setError(BASS_ERROR_NOTAVAIL);
    return kQFail;
  }
  setError(BASS_OK);
  return mode == BASS_POS_BYTE ? static_cast<QWORD>(n) * c->bytesPerFrame() : static_cast<QWORD>(n);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
  auto c = channelOrError(handle);
  if (!c) return -1.0;
  if (pos == kQFail) {
    setError(BASS_ERROR_ILLPARAM);
    return -1.0;
  }
  setError(BASS_OK);
  // Whole frames only: the division drops the bytes of an incomplete frame.
  return static_cast<double>(pos / c->bytesPerFrame()) / kRate;
}

QWORD BASS_ChannelSeconds2Bytes(DWORD handle, double pos) {
  auto c = channelOrError(handle);
  if (!c) return kQFail;
  // NaN fails this test too, which matters because llround has no usable result for it.
  if (!(pos >= 0.0)) {
    setError(BASS_ERROR_ILLPARAM);
    return kQFail;
  }
  setError(BASS_OK);
  return static_cast<QWORD>(std::llround(pos * kRate)) * c->bytesPerFrame();
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (attrib == BASS_ATTRIB_VOL) {
    if (!(value >= 0.0f)) return fail(BASS_ERROR_ILLPARAM);
    // Atomic, so it can change during a render; the next block ramps to it.
    c->volume.store(value);
    return ok();
  }
  std::lock_guard lk(c->lock);
  if (!c->src || !c->src->setAttribute(attrib, value)) return fail(BASS_ERROR_ILLTYPE);
  return ok();
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!value) return fail(BASS_ERROR_ILLPARAM);
  if (attrib == BASS_ATTRIB_VOL) {
    *value = c->volume.load();
    return ok();
  }
  if (attrib == BASS_ATTRIB_FREQ) {
    *value = static_cast<float>(kRate);
    return ok();
  }
  std::lock_guard lk(c->lock);
  if (!c->src || !c->src->getAttribute(attrib, value)) return fail(BASS_ERROR_ILLTYPE);
  return ok();
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!info) return fail(BASS_ERROR_ILLPARAM);
  std::lock_guard lk(c->lock);
  info->freq = kRate;
  info->chans = kChans;
  info->flags = c->flags;
  // A channel without a source is reported as a recording.
  info->ctype = c->src ? c->src->ctype() : BASS_CTYPE_RECORD;
  info->origres = (c->flags & BASS_SAMPLE_FLOAT) ? 32 : 16;
  info->plugin = 0;
  info->sample = 0;
  // Points into the channel, so it does not outlive it.
  info->filename = c->filename.empty() ? nullptr : c->filename.c_str();
  return ok();
}

namespace {
DWORD peakLevel(const float* buf, size_t frames) {
  float l = 0.0f, r = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    l = std::max(l, std::fabs(buf[2 * i]));
    r = std::max(r, std::fabs(buf[2 * i + 1]));
  }
  const auto q = [](float v) {
    // Full scale becomes 32768, which still fits into 16 bits; louder samples are clamped to that.
    return static_cast<DWORD>(std::lrint(std::min(v, 1.0f) * 32768.0f));
  };
  return q(l) | (q(r) << 16);
}
constexpr size_t kLevelFrames = 882;  // 20 ms
}  // namespace

DWORD BASS_ChannelGetLevel(DWORD handle) {
  auto c = channelOrError(handle);
  if (!c) return ~DWORD{0};
  if (c->isRecord) {
    if (c->state.load() != BASS_ACTIVE_PLAYING) {
      setError(BASS_ERROR_NOPLAY);
      return ~DWORD{0};
    }
    setError(BASS_OK);
    return c->recordLevel.load();
  }
  std::vector<float> buf(kLevelFrames * 2);
  std::lock_guard lk(c->lock);
  if (isDecode(*c)) {
    // This reads 882 frames from the stream, so asking for the level moves a decoding channel
    // forward.
    const size_t n = render(*c, buf.data(), kLevelFrames, kNoMaster);
    if (n == 0) {
      setError(BASS_ERROR_ENDED);
      return ~DWORD{0};
    }
    setError(BASS_OK);
    return peakLevel(buf.data(), n);
  }
  if (c->state.load() != BASS_ACTIVE_PLAYING) {
    setError(BASS_ERROR_NOPLAY);
    return ~DWORD{0};
  }
  // The level belongs to what is heard now, not to what was rendered ahead.
  readHist(*c, buf.data(), kLevelFrames, heardIndex());
  setError(BASS_OK);
  return peakLevel(buf.data(), kLevelFrames);
}

namespace quorvel::audio {
void fftMagnitudes(const float* mono2048, float* out1024);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
  auto c = channelOrError(handle);
  if (!c) return ~DWORD{0};
  if (c->isRecord) return fail(BASS_ERROR_NOTAVAIL), ~DWORD{0};
  std::lock_guard lk(c->lock);
  if (!c->src) return fail(BASS_ERROR_HANDLE), ~DWORD{0};
  const bool decode = isDecode(*c);
  if (length == BASS_DATA_FFT2048) {
    std::vector<float> st(2048 * 2), mono(2048);
    size_t n = 2048;
    if (decode) {
      n = render(*c, st.data(), 2048, kNoMaster);
      if (n == 0) return fail(BASS_ERROR_ENDED), ~DWORD{0};
      // Past the end of the stream the window is filled with silence.
      std::fill(st.begin() + static_cast<std::ptrdiff_t>(n * 2), st.end(), 0.0f);
    } else {
      readHist(*c, st.data(), 2048, heardIndex());
    }
    for (size_t i = 0; i < 2048; ++i) mono[i] = 0.5f * (st[2 * i] + st[2 * i + 1]);
    // Without a buffer the transform is left out, but a decoding channel has moved on all the
    // same.
    if (buffer) fftMagnitudes(mono.data(), static_cast<float*>(buffer));
    setError(BASS_OK);
    return decode ? static_cast<DWORD>(n * c->bytesPerFrame()) : 2048 * c->bytesPerFrame();
  }
  // No audio waits for the caller here: data is rendered or copied from the history on request.
  if (length == BASS_DATA_AVAILABLE) {
    setError(BASS_OK);
    return 0;
  }
  if ((length & 0xf0000000) & ~BASS_DATA_FLOAT) return fail(BASS_ERROR_ILLPARAM), ~DWORD{0};
  const bool asFloat = (length & BASS_DATA_FLOAT) || (c->flags & BASS_SAMPLE_FLOAT);
  // The low 28 bits are the size; the flags above them were checked before.
  const DWORD bytes = length & 0x0fffffff;
  const DWORD outBpf = asFloat ? 8 : 4;
  const size_t frames = bytes / outBpf;
  if (!buffer && frames) return fail(BASS_ERROR_ILLPARAM), ~DWORD{0};
  std::vector<float> tmp(frames * 2);
  size_t n = frames;
  if (decode) {
    if (c->ended) return fail(BASS_ERROR_ENDED), ~DWORD{0};
    n = render(*c, tmp.data(), frames, kNoMaster);
    if (n == 0 && frames > 0) return fail(BASS_ERROR_ENDED), ~DWORD{0};
  } else {
    readHist(*c, tmp.data(), frames, heardIndex());
  }
  if (asFloat) {
    // Eight bytes are one stereo frame of floats; n can be smaller than requested near the end of
    // a decoding channel.
    std::memcpy(buffer, tmp.data(), n * 8);
  } else {
    auto* o = static_cast<int16_t*>(buffer);
    for (size_t i = 0; i < n * 2; ++i)
      o[i] = static_cast<int16_t>(std::lrint(std::clamp(tmp[i], -1.0f, 1.0f) * 32767.0f));
  }
  setError(BASS_OK);
  return static_cast<DWORD>(n * outBpf);
}

// ---- syncs, DSP, FX ------------------------------------------------------------------------
HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD param, SYNCPROC* proc, void* user) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!proc) return fail(BASS_ERROR_ILLPARAM);
  SyncEntry s;
  // The modifier bits are stored apart, so the type can be compared directly when syncs are fired.
  s.type = type & ~(BASS_SYNC_MIXTIME | BASS_SYNC_ONETIME);
  s.mixtime = (type & BASS_SYNC_MIXTIME) != 0;
  s.onetime = (type & BASS_SYNC_ONETIME) != 0;
  switch (s.type) {
    case BASS_SYNC_POS:
    case BASS_SYNC_END:
    case BASS_SYNC_SETPOS:
    case BASS_SYNC_FREE:
    case BASS_SYNC_MIDI_LYRIC:
    case BASS_SYNC_MIDI_TEXT:
    case BASS_SYNC_MIDI_EVENT:
      break;
    default:
      return fail(BASS_ERROR_ILLTYPE);
  }
  s.param = param;
  s.proc = proc;
  s.user = user;
  std::lock_guard lk(c->lock);
  s.handle = newHandle();  // under the lock: the list stays in handle order
  c->syncs.push_back(s);
  setError(BASS_OK);
  return s.handle;
}

BOOL BASS_ChannelRemoveSync(DWORD handle, HSYNC sync) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  bool insideRender = false;
  {
    std::lock_guard lk(c->lock);
    if (!std::erase_if(c->syncs, [&](const SyncEntry& s) { return s.handle == sync; }))
      return fail(BASS_ERROR_HANDLE);
    // Tells whether the call comes from a callback of this channel's render, where waiting for a
    // dispatch thread could deadlock.
    insideRender = c->renderThread == std::this_thread::get_id();
  }
  retireQueued(handle, sync, false, !insideRender);
  return ok();
}

namespace {
std::mutex gFxMutex;
std::unordered_map<DWORD, std::pair<DWORD, std::shared_ptr<FxUnit>>> gFx;  // fx -> channel, unit

std::atomic<uint64_t> gChainOrder{0};
void insertChain(Channel& c, ChainEntry e) {
  e.order = ++gChainOrder;
  // The place before the first lower priority keeps equal priorities in the order of setting,
  // which is the order runsBefore describes.
  auto it = std::find_if(c.chain.begin(), c.chain.end(),
                         [&](const ChainEntry& x) { return x.priority < e.priority; });
  c.chain.insert(it, std::move(e));
}
}  // namespace

HDSP BASS_ChannelSetDSP(DWORD handle, DSPPROC* proc, void* user, int priority) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  if (!proc) return fail(BASS_ERROR_ILLPARAM);
  ChainEntry e;
  e.handle = newHandle();
  e.priority = priority;
  e.proc = proc;
  e.user = user;
  std::lock_guard lk(c->lock);
  insertChain(*c, e);
  setError(BASS_OK);
  return e.handle;
}

BOOL BASS_ChannelRemoveDSP(DWORD handle, HDSP dsp) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  std::lock_guard lk(c->lock);
  // The e.proc test makes this call refuse effect handles; BASS_ChannelRemoveFX does the reverse.
  if (!std::erase_if(c->chain, [&](const ChainEntry& e) { return e.handle == dsp && e.proc; }))
    return fail(BASS_ERROR_HANDLE);
  return ok();
}

HFX BASS_ChannelSetFX(DWORD handle, DWORD type, int priority) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  auto fx = makeFx(type);
  if (!fx) return fail(BASS_ERROR_ILLTYPE);
  ChainEntry e;
  e.handle = newHandle();
  e.priority = priority;
  e.fx = fx;
  {
    std::lock_guard lk(c->lock);
    insertChain(*c, e);
  }
  {
    std::lock_guard lk(gFxMutex);
    // Lets the parameter calls find the unit from the effect handle alone; the channel handle is
    // kept to notice when the channel is gone.
    gFx[e.handle] = {handle, fx};
  }
  setError(BASS_OK);
  return e.handle;
}

BOOL BASS_ChannelRemoveFX(DWORD handle, HFX fx) {
  auto c = channelOrError(handle);
  if (!c) return 0;
  {
    std::lock_guard lk(c->lock);
    if (!std::erase_if(c->chain, [&](const ChainEntry& e) { return e.handle == fx && e.fx; }))
      return fail(BASS_ERROR_HANDLE);
  }
  std::lock_guard lk(gFxMutex);
  gFx.erase(fx);
  return ok();
}

namespace {
std::shared_ptr<FxUnit> fxOf(HFX handle) {
  std::lock_guard lk(gFxMutex);
  auto it = gFx.find(handle);
  if (it == gFx.end()) return nullptr;
  // An effect whose channel was freed is gone too.
  if (!findChannel(it->second.first)) {
    gFx.erase(it);
    return nullptr;
  }
  return it->second.second;
}
}  // namespace

BOOL BASS_FXGetParameters(HFX handle, void* params) {
  auto fx = fxOf(handle);
  if (!fx) return fail(BASS_ERROR_HANDLE);
  if (!params) return fail(BASS_ERROR_ILLPARAM);
  // The unit itself decides whether it can fill the caller's structure; a refusal is reported as a
  // bad parameter.
  if (!fx->getParams(params)) return fail(BASS_ERROR_ILLPARAM);
  return ok();
}

BOOL BASS_FXSetParameters(HFX handle, const void* params) {
  auto fx = fxOf(handle);
  if (!fx) return fail(BASS_ERROR_HANDLE);
  if (!params) return fail(BASS_ERROR_ILLPARAM);
  if (!fx->setParams(params)) return fail(BASS_ERROR_ILLPARAM);
  return ok();
}
