// The output: the ring the device callback reads, the PortAudio and null devices, and the
// update thread that fills the ring from the playing channels.
#include "platform/audio/engine/output.h"

#include <alsa/asoundlib.h>
#include <errno.h>
#include <fcntl.h>
#include <pa_linux_alsa.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/audio/engine/device_wish.h"
#include "platform/audio/engine/heard.h"
#include "platform/audio/engine/loopback.h"
#include "platform/audio/engine/registry.h"
#include "platform/audio/engine/render.h"
#include "platform/audio/engine/syncs.h"
#include "platform/audio/engine/testing.h"

namespace quorvel::audio {
namespace {

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

// The test tap; the mutex makes turning it off wait for a call under way.
std::atomic<testing::OutputTap*> gTap{nullptr};
void* gTapUser = nullptr;
std::mutex gTapMutex;
int64_t steadyNs();

int paCallback(const void*, void* output, unsigned long frames,
               const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags, void* user) {
  auto* o = static_cast<Output*>(user);
  // The device's own count of what is queued before this buffer, when it gives one.
  double delay = time ? time->outputBufferDacTime - time->currentTime : 0.0;
  if (!(delay > 0.0 && delay < 1.0))
    delay = double(o->latency.load(std::memory_order_relaxed)) / kRate;
  o->pull(static_cast<float*>(output), frames, int64_t(delay * 1e9));
  return paContinue;
}

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void paFinished(void* user) {
  auto* o = static_cast<Output*>(user);
  if (o->nullRun.load() || o->pa) o->failed.store(true);
  o->wakeRenderer();
}

}  // namespace

void Output::stamp(uint64_t index, int64_t ns) {
  Stamp& st = stamps[stampCount.load(std::memory_order_relaxed) % kStamps];
  // A sequence lock made of sequentially consistent atomics only: no fences, which the
  // thread sanitizer cannot follow.
  const uint32_t q = st.seq.load();
  st.seq.store(q + 1);
  st.index.store(index);
  st.ns.store(ns);
  st.seq.store(q + 2);
  stampCount.fetch_add(1, std::memory_order_release);
}

int64_t Output::heardTimeOf(uint64_t index) const {
  // Each stamp puts the output's time line somewhere; the median of those taken in the
  // second after `index` began playing is steady to a fraction of a millisecond, where a
  // single one carries the scheduling jitter of its callback.
  const uint64_t count = stampCount.load(std::memory_order_acquire);
  const uint64_t first = count > kStamps ? count - kStamps : 0;
  std::array<int64_t, kStamps> at{};
  size_t n = 0;
  bool reached = false;
  for (uint64_t i = first; i < count; ++i) {
    const Stamp& st = stamps[i % kStamps];
    const uint32_t q = st.seq.load();
    const uint64_t ix = st.index.load();
    const int64_t ns = st.ns.load();
    if ((q & 1) || st.seq.load() != q) continue;
    if (ix > index + uint64_t(kRate)) reached = true;
    if (ix < index || ix > index + uint64_t(kRate)) continue;
    // The time `index` left, as this stamp sees it.
    at[n++] = ns - int64_t((ix - index) * 1000000000ull / kRate);
  }
  if (!reached || n == 0) return 0;  // known once a whole second after it has played
  std::nth_element(at.begin(), at.begin() + std::ptrdiff_t(n / 2), at.begin() + std::ptrdiff_t(n));
  return at[n / 2];
}

void Output::pull(float* out, size_t frames, int64_t delayNs) {
  if (frames > largestPull.load(std::memory_order_relaxed))
    largestPull.store(frames, std::memory_order_relaxed);
  uint64_t r = consumed.load(std::memory_order_relaxed);
  const uint64_t w = written.load(std::memory_order_acquire);
  const uint64_t d = dropTo.load(std::memory_order_acquire);
  if (d > r) r = std::min(d, w);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(w - r, frames));
  for (size_t i = 0; i < n; ++i) {
    const size_t at = static_cast<size_t>((r + i) & (kRingFrames - 1)) * 2;
    if (out) {
      out[2 * i] = ring[at];
      out[2 * i + 1] = ring[at + 1];
    }
  }
  if (out && n < frames) std::memset(out + 2 * n, 0, (frames - n) * 2 * sizeof(float));
  consumed.store(r + n);  // sequentially consistent: paired with rendererAsleep below
  if (n < frames) dryAt.store(r + n, std::memory_order_relaxed);
  if (rendererAsleep.load() && w - (r + n) <= wakeBelow.load(std::memory_order_relaxed))
    wakeRenderer();
  if (n > 0) stamp(r, steadyNs() + delayNs);
  // While the ring is dry the device goes on playing silence, and what was still in its
  // buffer reaches the ear: the end of the last song must count as heard, or its end
  // notification would wait for audio that never comes.
  if (n > 0) dryFrames = 0;
  if (n < frames) dryFrames += frames - n;
  const uint64_t l = latency.load(std::memory_order_relaxed);
  const uint64_t behind = l > dryFrames ? l - dryFrames : 0;
  const uint64_t end = r + n;
  const uint64_t h = end > behind ? end - behind : 0;
  // New audio after a dry spell starts behind the silence now in the device; what was
  // heard stays heard.
  if (h > heardAt.load(std::memory_order_relaxed)) heardAt.store(h, std::memory_order_release);
}

void Output::wakeRenderer() {
  // A futex wake, no lock: safe in the device callback.
  pulls.fetch_add(1);
  pulls.notify_one();
}

OutputState& outputState() {
  static OutputState* s = new OutputState;  // lives for the process: threads may outlast statics
  return *s;
}

namespace {
void ensurePortAudio() {
  std::call_once(outputState().paOnce, [] { outputState().paOk = paInitQuiet(); });
}
}  // namespace

uint64_t heardIndex() {
  Output* o = outputState().out;
  return o ? o->heard() : 0;
}

int64_t heardTimeOfIndex(uint64_t index) {
  std::lock_guard lk(outputState().devMutex);
  Output* o = outputState().out;
  return o ? o->heardTimeOf(index) : 0;
}

bool outputFailed() {
  Output* o = outputState().out;
  return o && o->failed.load();
}

// What is rendered ahead of the device belongs to the old state of a channel that was just
// stopped or moved: skip it, so the change is heard at once instead of ~70 ms later. Only when no
// other channel plays, since their audio is in the same ring.
void dropUnheard(const Channel& changed) {
  Output* o = outputState().out;
  if (!o || isDecode(changed)) return;
  {
    std::lock_guard lk(registry().m);
    for (auto& [h, c] : registry().channels)
      if (c.get() != &changed && !isDecode(*c) && !c->isRecord &&
          c->state.load() == BASS_ACTIVE_PLAYING)
        return;
  }
  o->dropTo.store(o->written.load(std::memory_order_acquire), std::memory_order_release);
}

namespace {
void stopAllPlaying() {
  std::vector<std::shared_ptr<Channel>> list;
  {
    std::lock_guard lk(registry().m);
    for (auto& [h, c] : registry().channels)
      if (!isDecode(*c) && !c->isRecord) list.push_back(c);
  }
  for (auto& c : list) c->state.store(BASS_ACTIVE_STOPPED);
}

// Waits for the device to take what is rendered, until no more than `below` frames are left.
void sleepWhileFull(Output& o, uint64_t w, uint64_t below) {
  o.wakeBelow.store(below, std::memory_order_relaxed);
  const uint32_t seen = o.pulls.load();
  o.rendererAsleep.store(true);
  // Looked at again after saying so: a pull in between either saw the flag or is seen here.
  if (w - o.consumed.load() > below && outputState().running.load() && !o.failed.load())
    o.pulls.wait(seen);
  o.rendererAsleep.store(false);
}

// Waits until something may play (BASS_ChannelPlay, a seek ...), at most `limit`.
void sleepUntilWoken(OutputState& e, std::chrono::milliseconds limit) {
  std::unique_lock lk(e.wakeMutex);
  const uint64_t seen = e.wakeCount;
  e.wake.wait_for(lk, limit, [&] { return e.wakeCount != seen || !e.running.load(); });
}

// Tells the null output, asleep while nothing played, that the ring has audio again.
void kickNullOutput(Output& o) {
  if (!o.nullSleeping.load()) return;
  o.nullKick.fetch_add(1);
  o.nullKick.notify_one();
}

// Renders one block of every playing channel into `mix`.
void renderBlock(Output* o, std::vector<std::shared_ptr<Channel>>& playing, std::vector<float>& mix,
                 std::vector<float>& tmp, uint64_t w) {
  std::fill(mix.begin(), mix.end(), 0.0f);
  for (auto& c : playing) {
    std::lock_guard lk(c->lock);
    if (c->state.load() != BASS_ACTIVE_PLAYING || !c->src || c->ended) continue;
    const int64_t s0 = c->src->positionFrames();
    const int64_t t0 = c->src->positionTicks();
    const size_t n = render(*c, tmp.data(), kBlock, w);
    const int64_t s1 = c->src ? c->src->positionFrames() : s0;
    const int64_t t1 = c->src ? c->src->positionTicks() : t0;
    c->markers.push_back({w, s0, s1, t0, t1, static_cast<uint32_t>(n)});
    const uint64_t h = o->heard();
    while (c->markers.size() > 1 && c->markers[1].master <= h) c->markers.pop_front();
    writeHist(*c, tmp.data(), n, w + n);
    const float vol = c->volume.load();
    applyVolume(tmp.data(), n, c->appliedVolume, vol);
    c->appliedVolume = vol;
    for (size_t i = 0; i < n * 2; ++i) mix[i] += tmp[i];
    if (c->ended) {
      c->endMaster = w + n;
      c->endPending = true;
      if (c->flags & BASS_STREAM_AUTOFREE) queueSync(w + n, c->handle, 0, 0);
    }
  }
}

// A block written where the device last found the ring dry follows a gap the ear heard,
// unless the ring was emptied on purpose (a stop or seek) or nothing played before.
void countUnderrun(Output& o, uint64_t w, bool idle) {
  const uint64_t dry = o.dryAt.exchange(~uint64_t{0}, std::memory_order_relaxed);
  if (!idle && dry == w && o.dropTo.load(std::memory_order_acquire) < w)
    o.underruns.fetch_add(1, std::memory_order_relaxed);
}

void updateLoop() {
  preferAudioThread();
  OutputState& e = outputState();
  Registry& reg = registry();
  std::vector<float> mix(kBlock * 2), tmp(kBlock * 2);
  std::vector<std::shared_ptr<Channel>> playing;  // kept between blocks: no allocation per block
  playing.reserve(64);
  bool idle = true;  // nothing played in the last round
  while (e.running.load()) {
    playing.clear();
    Output* o = e.out;
    if (o->failed.load()) {
      stopAllPlaying();
      o->rendering.store(false);
      sleepUntilWoken(e, std::chrono::milliseconds(500));
      continue;
    }
    {
      std::lock_guard lk(reg.m);
      for (auto& [h, c] : reg.channels)
        if (!isDecode(*c) && !c->isRecord && c->state.load() == BASS_ACTIVE_PLAYING && !c->ended)
          playing.push_back(c);
    }
    if (playing.empty()) {
      idle = true;
      o->rendering.store(false);
      // Asleep until a channel plays; the limit only guards against a wake never sent.
      sleepUntilWoken(e, std::chrono::seconds(1));
      continue;
    }
    o->rendering.store(true);
    const uint64_t w = o->written.load(std::memory_order_relaxed);
    const uint64_t target = o->targetFill();
    if (w - o->consumed.load(std::memory_order_acquire) + kBlock > target) {
      playing.clear();  // a channel freed meanwhile goes now, not after the sleep
      sleepWhileFull(*o, w, target - kBlock);
      continue;
    }
    renderBlock(o, playing, mix, tmp, w);
    countUnderrun(*o, w, idle);  // after: a render that took too long is the usual cause
    const float mv = e.masterVolume.load();
    // After silence there is nothing to ramp from: the first block plays at the volume set.
    if (idle) e.appliedMaster = mv;
    idle = false;
    applyVolume(mix.data(), kBlock, e.appliedMaster, mv);
    e.appliedMaster = mv;
    if (gTap.load(std::memory_order_relaxed)) {
      std::lock_guard lk(gTapMutex);
      if (testing::OutputTap* tap = gTap.load(std::memory_order_relaxed))
        tap(mix.data(), kBlock, gTapUser);
    }
    for (size_t i = 0; i < kBlock; ++i) {
      const size_t at = static_cast<size_t>((w + i) & (kRingFrames - 1)) * 2;
      o->ring[at] = mix[2 * i];
      o->ring[at + 1] = mix[2 * i + 1];
    }
    o->written.store(w + kBlock);  // sequentially consistent: paired with nullSleeping
    kickNullOutput(*o);
  }
}

}  // namespace

bool openOutput(int device, Output* o) {
  if (device == 0) return false;
  // QUORVEL_AUDIO_OUTPUT=null keeps the program off the sound card (headless runs, and
  // tests that must not play into the device other tests record from).
  if (const char* v = std::getenv("QUORVEL_AUDIO_OUTPUT"); v && std::strcmp(v, "null") == 0)
    return false;
  if (loopbackDelayMs() >= 0) return false;
  ensurePortAudio();
  if (!outputState().paOk) return false;
  std::string want = wantedOutput();
  if (const char* v = std::getenv("QUORVEL_AUDIO_OUTPUT"); v && *v && std::strcmp(v, "device") != 0)
    want = v;  // a device named for one run
  const PaDeviceIndex dev = outputDeviceFor(want);
  if (dev == paNoDevice) return false;
  const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
  if (!info || info->maxOutputChannels < 2) return false;
  PaStreamParameters p{};
  p.device = dev;
  p.channelCount = 2;
  p.sampleFormat = paFloat32;
  p.suggestedLatency = info->defaultLowOutputLatency;
  AudioPriorityWhileOpening priority;
  // A sink asked for by name is opened as such; when that fails, the default plays.
  ServerDeviceTarget target;
  PaStreamParameters named = p;
  bool routed =
      pointAtServerDevice(want, named, target) &&
      Pa_OpenStream(&o->pa, nullptr, &named, kRate, 256, paClipOff, paCallback, o) == paNoError;
  if (!routed &&
      Pa_OpenStream(&o->pa, nullptr, &p, kRate, 256, paClipOff, paCallback, o) != paNoError) {
    o->pa = nullptr;
    return false;
  }
  Pa_SetStreamFinishedCallback(o->pa, paFinished);
  if (const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi); api && api->type == paALSA)
    PaAlsa_EnableRealtimeScheduling(o->pa, 1);  // where the system allows it
  if (Pa_StartStream(o->pa) != paNoError) {
    Pa_CloseStream(o->pa);
    o->pa = nullptr;
    return false;
  }
  const PaStreamInfo* si = Pa_GetStreamInfo(o->pa);
  o->latency.store(si ? static_cast<uint64_t>(si->outputLatency * kRate) : 0);
  if (!routed && !soundServerRuns()) routed = !want.empty() && dev != Pa_GetDefaultOutputDevice();
  o->routedTo = routed ? want : std::string();
  return true;
}

bool outputIsOpen() {
  OutputState& e = outputState();
  std::lock_guard lk(e.devMutex);
  return e.inited && e.out && e.out->pa;
}

// The null output: consumes the ring in real time, paced by the clock. Each chunk is heard
// when the clock says, however late its thread woke: a busy machine does not move it.
void startNullOutput(Output* o) {
  o->nullRun.store(true);
  const bool loop = loopbackDelayMs() >= 0;
  o->nullThread = std::thread([o, loop] {
    using clock = std::chrono::steady_clock;
    auto next = clock::now();
    constexpr size_t kChunk = 441;  // 10 ms
    std::vector<float> chunk(loop ? kChunk * 2 : 0);
    while (o->nullRun.load()) {
      // Nothing to play and nothing left in the ring: asleep until the update thread writes
      // again (the loopback keeps its clock: the input hears its silence).
      if (!loop && !o->rendering.load() && o->consumed.load() == o->written.load()) {
        const uint32_t seen = o->nullKick.load();
        o->nullSleeping.store(true);
        if (!o->rendering.load() && o->consumed.load() == o->written.load() && o->nullRun.load())
          o->nullKick.wait(seen);
        o->nullSleeping.store(false);
        next = clock::now();
        continue;
      }
      next += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(next);
      const int64_t at =
          std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
      if (o->failed.load()) {
        std::fill(chunk.begin(), chunk.end(), 0.0f);
      } else {
        o->pull(loop ? chunk.data() : nullptr, kChunk, at - steadyNs());
      }
      if (loop) loopbackPlayed(chunk.data(), kChunk, at);
    }
    if (loop) loopbackStopped();
  });
}

void closeOutput(Output* o) {
  if (o->pa) {
    Pa_SetStreamFinishedCallback(o->pa, nullptr);
    Pa_StopStream(o->pa);
    Pa_CloseStream(o->pa);
    o->pa = nullptr;
  }
  o->nullRun.store(false);
  o->nullKick.fetch_add(1);
  o->nullKick.notify_one();
  if (o->nullThread.joinable()) o->nullThread.join();
}

void startUpdateThread() {
  OutputState& e = outputState();
  e.running.store(true);
  e.updateThread = std::thread(updateLoop);
}

void stopUpdateThread() {
  OutputState& e = outputState();
  {
    std::lock_guard lk(e.wakeMutex);
    e.running.store(false);
  }
  e.wake.notify_all();
  if (e.out) e.out->wakeRenderer();
  if (e.updateThread.joinable()) e.updateThread.join();
}

void wakeUpdateThread() {
  OutputState& e = outputState();
  {
    std::lock_guard lk(e.wakeMutex);
    ++e.wakeCount;
  }
  e.wake.notify_all();
}

// PortAudio probes every host API at start-up; ALSA and JACK complain on stderr about
// devices that are not there. Those messages mean nothing to the user.
bool paInitQuiet() {
  static std::mutex m;
  std::lock_guard lk(m);
  snd_lib_error_set_handler(silentAlsa);
  std::fflush(stderr);
  const int saved = ::dup(2);
  const int devnull = ::open("/dev/null", O_WRONLY);
  if (saved >= 0 && devnull >= 0) ::dup2(devnull, 2);
  const bool okInit = Pa_Initialize() == paNoError;
  if (saved >= 0 && devnull >= 0) ::dup2(saved, 2);
  if (devnull >= 0) ::close(devnull);
  if (saved >= 0) ::close(saved);
  return okInit;
}

// The audio threads ahead of ordinary work where the system allows it (as root, or with
// a nice limit): on a busy machine the device must not run dry. Elsewhere this does nothing.
void preferAudioThread() {
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), -11);
}

// Threads inherit their creator's priority: the ones ALSA's plugins and PortAudio start
// while a device opens (the sound server's client thread among them) get the audio one.
AudioPriorityWhileOpening::AudioPriorityWhileOpening() {
  const id_t self = id_t(syscall(SYS_gettid));
  errno = 0;
  saved_ = getpriority(PRIO_PROCESS, self);
  raised_ = errno == 0 && setpriority(PRIO_PROCESS, self, -11) == 0;
}
AudioPriorityWhileOpening::~AudioPriorityWhileOpening() {
  if (raised_) setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), saved_);
}

bool engineInitialised() {
  std::lock_guard lk(outputState().devMutex);
  return outputState().inited;
}

namespace testing {
void failOutputDevice() {
  std::lock_guard lk(outputState().devMutex);
  if (outputState().out) {
    outputState().out->failed.store(true);
    outputState().out->wakeRenderer();
  }
}
uint64_t outputLatencyFrames() {
  std::lock_guard lk(outputState().devMutex);
  return outputState().out ? outputState().out->latency.load() : 0;
}
uint64_t renderAheadFrames() {
  std::lock_guard lk(outputState().devMutex);
  return outputState().out ? outputState().out->targetFill() : kTargetFill;
}
uint64_t outputWrittenFrames() {
  // No lock: called from the tap, on the update thread, which BASS_Free joins under it.
  Output* o = outputState().out;
  return o ? o->written.load() : 0;
}
int64_t heardTimeOfOutputIndex(uint64_t index) {
  return heardTimeOfIndex(index);
}
uint64_t outputUnderruns() {
  std::lock_guard lk(outputState().devMutex);
  return outputState().out ? outputState().out->underruns.load() : 0;
}
void tapOutput(OutputTap* tap, void* user) {
  std::lock_guard lk(gTapMutex);
  gTapUser = user;
  gTap.store(tap, std::memory_order_relaxed);
}
bool usingRealOutput() {
  std::lock_guard lk(outputState().devMutex);
  return outputState().out && outputState().out->pa;
}
}  // namespace testing

}  // namespace quorvel::audio
