// Rendering a channel through its syncs, DSP and FX chain and encoders.
#include "platform/audio/engine/render.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/audio/engine/output.h"
#include "platform/audio/engine/syncs.h"

namespace quorvel::audio {
namespace {

std::atomic<bool> gFloatDsp{false};

struct ChannelSink final : SyncSink {
  Channel& c;
  uint64_t master;
  size_t base = 0;
  ChannelSink(Channel& ch, uint64_t m) : c(ch), master(m) {}
  void onSourceEvent(DWORD type, DWORD param, DWORD data, size_t frameOffset) override {
    const uint64_t at = master == kNoMaster ? kNoMaster : master + base + frameOffset;
    fireMatching(
        c,
        [&](const SyncEntry& s) {
          return s.type == type && (type != BASS_SYNC_MIDI_EVENT || s.param == param);
        },
        data, [at](const SyncEntry&) { return at; });
  }
  uint64_t outputIndexAt(size_t frameOffset) const override {
    return master == kNoMaster ? kNoMaster : master + base + frameOffset;
  }
};

// ---- the processing chain ---------------------------------------------------------
// Chain order: higher priority first, then the order of setting.
bool runsBefore(const ChainEntry& a, const ChainEntry& b) {
  return a.priority != b.priority ? a.priority > b.priority : a.order < b.order;
}

void runChain(Channel& c, float* buf, size_t frames) {
  if (c.chain.empty() || frames == 0) return;
  // Walked in place, not copied: a callback may add or remove entries, and one removed
  // before its turn is not called.
  for (size_t i = 0; i < c.chain.size() && !c.freed;) {
    const DWORD handle = c.chain[i].handle;
    const ChainEntry key{handle, c.chain[i].priority, c.chain[i].order, nullptr, nullptr, {}};
    if (c.chain[i].fx) {
      c.chain[i].fx->process(buf, frames);
    } else if (DSPPROC* proc = c.chain[i].proc) {
      void* user = c.chain[i].user;
      if (floatDsp() || (c.flags & BASS_SAMPLE_FLOAT)) {
        proc(handle, c.handle, buf, static_cast<DWORD>(frames * 8), user);
      } else {
        auto& pcm = c.pcm;
        if (pcm.size() < frames * 2) pcm.resize(frames * 2);
        for (size_t k = 0; k < frames * 2; ++k)
          pcm[k] = static_cast<int16_t>(std::lrint(std::clamp(buf[k], -1.0f, 1.0f) * 32767.0f));
        proc(handle, c.handle, pcm.data(), static_cast<DWORD>(frames * 4), user);
        for (size_t k = 0; k < frames * 2; ++k) buf[k] = pcm[k] / 32768.0f;
      }
    }
    if (i < c.chain.size() && c.chain[i].handle == handle) {
      ++i;
    } else {
      i = static_cast<size_t>(std::upper_bound(c.chain.begin(), c.chain.end(), key, runsBefore) -
                              c.chain.begin());
    }
  }
}

// Reads from the source with syncs, loop, chain and encoders. master = output index of the
// block (kNoMaster for decoding channels).
size_t renderInner(Channel& c, float* out, size_t frames, uint64_t master);

}  // namespace

size_t render(Channel& c, float* out, size_t frames, uint64_t master) {
  if (!c.src || c.ended || c.freed) return 0;
  applyQueuedChanges(c);
  const auto outer = c.renderThread;
  c.renderThread = std::this_thread::get_id();
  const size_t n = renderInner(c, out, frames, master);
  c.renderThread = outer;
  if (c.freed && outer == std::thread::id{}) {
    c.src.reset();
    c.chain.clear();
    c.syncs.clear();
  }
  return n;
}

namespace {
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
      if (t > pos && t < pos + static_cast<int64_t>(want)) want = static_cast<size_t>(t - pos);
    }
    sink.base = produced;
    const size_t got = c.src->read(out + 2 * produced, want, sink);
    // A tempo stream moves through its source faster or slower than it plays: the read
    // covers the source up to where it now stands.
    const int64_t reach = std::max(c.src->positionFrames(), pos + static_cast<int64_t>(got));
    fireMatching(
        c,
        [&](const SyncEntry& s) {
          if (s.type != BASS_SYNC_POS) return false;
          const int64_t t = static_cast<int64_t>(s.param / bpf);
          return (t > pos && t <= reach) || (t == 0 && pos == 0 && got > 0);
        },
        0,
        [&](const SyncEntry& s) {
          const int64_t t = static_cast<int64_t>(s.param / bpf);
          const double into = reach > pos ? double(t - pos) * double(got) / double(reach - pos) : 0;
          return master == kNoMaster
                     ? kNoMaster
                     : master + produced + static_cast<uint64_t>(std::max(0.0, into));
        });
    produced += got;
    // Freed or stopped by one of its own callbacks: the rest of the block is not played.
    if (c.freed || (master != kNoMaster && c.state.load() == BASS_ACTIVE_STOPPED)) break;
    if (got < want) {
      fireSyncs(c, BASS_SYNC_END, 0, master == kNoMaster ? kNoMaster : master + produced);
      if ((c.flags & BASS_SAMPLE_LOOP) && !c.freed && (got > 0 || pos > 0) && ++loops < 4) {
        c.src->seekFrames(0);
        continue;
      }
      c.ended = true;
      break;
    }
  }
  const float dspVolume = c.dspVolume.load();
  applyVolume(out, produced, c.appliedDspVolume, dspVolume);
  c.appliedDspVolume = dspVolume;
  runChain(c, out, produced);
  for (auto& e : c.encoders) {
    if (master != kNoMaster && produced > 0) {
      uint64_t none = kNoMaster;
      e->firstMaster.compare_exchange_strong(none, master, std::memory_order_relaxed);
    }
    e->write(out, produced);
  }
  return produced;
}
}  // namespace

void applyVolume(float* buf, size_t frames, float from, float to) {
  if (from == 1.0f && to == 1.0f) return;
  const size_t ramp = std::min<size_t>(frames, 256);
  for (size_t i = 0; i < frames; ++i) {
    const float g =
        i < ramp ? from + (to - from) * static_cast<float>(i + 1) / static_cast<float>(ramp) : to;
    buf[2 * i] *= g;
    buf[2 * i + 1] *= g;
  }
}

bool floatDsp() {
  return gFloatDsp.load();
}
void setFloatDsp(bool on) {
  gFloatDsp.store(on);
}

size_t pullChannel(Channel& c, float* out, size_t frames) {
  std::lock_guard lk(c.lock);
  // Pulled by its caller: what it has rendered is what counts as heard now.
  c.markers.clear();
  return render(c, out, frames, kNoMaster);
}

size_t pullChannelByHandle(DWORD handle, float* out, size_t frames, bool applyVol, bool* ended,
                           uint64_t heardAt) {
  auto c = findChannel(handle);
  if (!c) {
    if (ended) *ended = true;
    return 0;
  }
  std::lock_guard lk(c->lock);
  if (heardAt == kNoMaster) c->markers.clear();
  const int64_t s0 = c->src ? c->src->positionFrames() : 0;
  const int64_t t0 = c->src ? c->src->positionTicks() : -1;
  const size_t n = render(*c, out, frames, kNoMaster);
  if (heardAt != kNoMaster && c->src && n > 0) {
    // A source of a playing mixer: its block is heard where the mixer's is, so its position
    // can be told as heard, like a playing channel's, rather than ~70 ms ahead.
    c->markers.push_back({heardAt, s0, c->src->positionFrames(), t0, c->src->positionTicks(),
                          static_cast<uint32_t>(n)});
    const uint64_t h = heardIndex();
    while (c->markers.size() > 1 && c->markers[1].master <= h) c->markers.pop_front();
  }
  if (applyVol) {
    const float v = c->volume.load();
    applyVolume(out, n, c->appliedVolume, v);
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
  c->ended = false;
  return true;
}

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

}  // namespace quorvel::audio
