// Recording: one capture stream (a PortAudio input, or a null input when the machine has
// none: silent, or hearing the null output in the loopback mode) read on a recording
// thread and handed to every recording channel as 16-bit stereo blocks.
#include <portaudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "platform/audio/devices/sound_server.h"
#include "platform/audio/engine/device_wish.h"
#include "platform/audio/engine/engine.h"
#include "platform/audio/engine/loopback.h"
#include "platform/audio/engine/output.h"
#include "platform/audio/engine/testing.h"

namespace quorvel::audio {
namespace {

constexpr DWORD kRecordPause = 0x8000;
constexpr size_t kBlockFrames = 882;  // 20 ms

class RecordSource final : public Source {
 public:
  size_t read(float*, size_t, SyncSink&) override { return 0; }
  int64_t lengthFrames() const override { return -1; }
  int64_t positionFrames() const override { return 0; }
  bool seekFrames(int64_t) override { return false; }
  DWORD ctype() const override { return BASS_CTYPE_RECORD; }
};

struct Client {
  std::shared_ptr<Channel> chan;
  RECORDPROC* proc;
  void* user;
};

struct NullInput {
  std::atomic<bool> forced{false};
  std::atomic<double> speed{1.0};
  std::atomic<testing::NullInputFill*> fill{nullptr};
  std::atomic<void*> user{nullptr};
};
NullInput& nullInput() {
  static NullInput* n = new NullInput;
  return *n;
}

struct Recorder {
  std::mutex m;  // init state
  bool inited = false;
  bool real = false;
  bool paInited = false;
  std::vector<PaDeviceIndex> devices;
  std::vector<std::string> names;
  // With a sound server: the source of each input (all opened through its default device).
  std::vector<std::string> sources;
  std::array<std::atomic<float>, 64> gains{};
  std::atomic<int> selected{0};
  int defaultIndex = 0;

  std::recursive_mutex procs;  // held while the callbacks run
  std::vector<Client> clients;
  std::vector<Client> delivering;  // the clients of the block under way (room kept)
  std::vector<int16_t> pcm = std::vector<int16_t>(kBlockFrames * 2);
  std::thread thread;
  std::atomic<bool> run{false};
  std::thread::id threadId;
};

Recorder& rec() {
  static Recorder* r = new Recorder;
  return *r;
}

BOOL fail(int code) {
  setError(code);
  return 0;
}

std::string sourceOf(int input) {
  const Recorder& r = rec();
  if (input < 0 || static_cast<size_t>(input) >= r.sources.size()) return {};
  return r.sources[static_cast<size_t>(input)];
}

PaStream* openInput(PaDeviceIndex dev, int* chans, const std::string& source = {}) {
  const PaDeviceInfo* info = Pa_GetDeviceInfo(dev);
  if (!info || info->maxInputChannels < 1) return nullptr;
  PaStreamParameters p{};
  p.device = dev;
  p.channelCount = std::min(2, info->maxInputChannels);
  p.sampleFormat = paFloat32;
  p.suggestedLatency = info->defaultLowInputLatency;
  AudioPriorityWhileOpening priority;
  PaStream* s = nullptr;
  // Only a source asked for is named: otherwise the capture follows the server's default.
  ServerDeviceTarget target;
  PaStreamParameters named = p;
  if (!wantedInput().empty() && pointAtServerDevice(source, named, target) &&
      Pa_OpenStream(&s, &named, nullptr, kRate, kBlockFrames, paClipOff, nullptr, nullptr) !=
          paNoError)
    s = nullptr;
  if (!s &&
      Pa_OpenStream(&s, &p, nullptr, kRate, kBlockFrames, paClipOff, nullptr, nullptr) != paNoError)
    return nullptr;
  if (Pa_StartStream(s) != paNoError) {
    Pa_CloseStream(s);
    return nullptr;
  }
  *chans = p.channelCount;
  return s;
}

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One block to every recording channel. `capturedNs` is when the block's last frame
// reached the input, as far as the capture side can tell; it runs late by the recording
// thread's wake-up, so each channel keeps the earliest start it has been told.
// Nothing here allocates: the thread's buffers are made before its first block.
void deliver(const float* in, int chans, size_t frames, int64_t capturedNs) {
  Recorder& r = rec();
  const int sel = r.selected.load();
  const float gain = (sel >= 0 && sel < static_cast<int>(r.gains.size()))
                         ? r.gains[static_cast<size_t>(sel)].load()
                         : 1.0f;
  std::vector<int16_t>& pcm = r.pcm;
  float pl = 0.0f, pr = 0.0f;
  for (size_t i = 0; i < frames; ++i) {
    const float l = in ? in[i * chans] * gain : 0.0f;
    const float rr = in ? in[i * chans + (chans > 1 ? 1 : 0)] * gain : 0.0f;
    pl = std::max(pl, std::fabs(l));
    pr = std::max(pr, std::fabs(rr));
    pcm[2 * i] = static_cast<int16_t>(std::lrint(std::clamp(l, -1.0f, 1.0f) * 32767.0f));
    pcm[2 * i + 1] = static_cast<int16_t>(std::lrint(std::clamp(rr, -1.0f, 1.0f) * 32767.0f));
  }
  const auto q = [](float v) {
    return static_cast<DWORD>(std::lrint(std::min(v, 1.0f) * 32768.0f));
  };
  const DWORD level = q(pl) | (q(pr) << 16);
  std::lock_guard lk(r.procs);
  // A callback may free the device (and so the list): walk a copy, in room kept for it.
  r.delivering.assign(r.clients.begin(), r.clients.end());
  for (const auto& c : r.delivering) {
    if (c.chan->state.load() != BASS_ACTIVE_PLAYING) continue;
    c.chan->recordLevel.store(level);
    c.chan->recordFrames += frames;
    const int64_t start = capturedNs - int64_t(c.chan->recordFrames * 1000000000ull / kRate) +
                          int64_t(1000000000ull / kRate);
    const int64_t known = c.chan->recordStartNs.load(std::memory_order_relaxed);
    if (known == 0 || start < known) c.chan->recordStartNs.store(start, std::memory_order_relaxed);
    if (c.proc && !c.proc(c.chan->handle, pcm.data(), static_cast<DWORD>(frames * 4), c.user)) {
      c.chan->state.store(BASS_ACTIVE_STOPPED);
      std::erase_if(r.clients, [&](const Client& x) { return x.chan == c.chan; });
    }
  }
  r.delivering.clear();
}

void captureLoop(PaStream* stream, int chans) {
  Recorder& r = rec();
  r.threadId = std::this_thread::get_id();
  if (stream) preferAudioThread();
  std::vector<float> buf(kBlockFrames * 2);
  int opened = r.selected.load();
  const double loopMs = stream ? -1 : loopbackDelayMs();
  const bool loop = loopMs >= 0;
  auto next = std::chrono::steady_clock::now();
  while (r.run.load()) {
    if (stream && r.selected.load() != opened && r.selected.load() >= 0) {
      // Another input was chosen: capture from its device from now on.
      const int want = r.selected.load();
      int ch = 2;
      if (PaStream* s = openInput(r.devices[static_cast<size_t>(want)], &ch, sourceOf(want))) {
        Pa_StopStream(stream);
        Pa_CloseStream(stream);
        stream = s;
        chans = ch;
      }
      opened = want;
    }
    if (stream) {
      const PaError e = Pa_ReadStream(stream, buf.data(), kBlockFrames);
      if (e != paNoError && e != paInputOverflowed) {
        // The device went away: the recording channels stop, nothing hangs.
        std::lock_guard lk(r.procs);
        for (auto& c : r.clients) c.chan->state.store(BASS_ACTIVE_STOPPED);
        r.clients.clear();
        Pa_CloseStream(stream);
        stream = nullptr;
        r.run.store(false);
        break;
      }
      // What the device holds beyond this block was captured after it.
      const long more = std::max<long>(0, Pa_GetStreamReadAvailable(stream));
      const int64_t at = steadyNowNs() - int64_t(uint64_t(more) * 1000000000ull / kRate);
      deliver(buf.data(), chans, kBlockFrames, at);
    } else {
      const NullInput& ni = nullInput();
      next += std::chrono::nanoseconds(int64_t(20e6 / std::max(1.0, ni.speed.load())));
      std::this_thread::sleep_until(next);
      const int64_t at =
          std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
      testing::NullInputFill* fill = ni.fill.load();
      if (fill)
        fill(buf.data(), kBlockFrames, ni.user.load());
      else if (loop)
        loopbackCapture(buf.data(), kBlockFrames, at, loopMs);
      deliver(fill || loop ? buf.data() : nullptr, 2, kBlockFrames, at);
    }
  }
  if (stream) {
    Pa_StopStream(stream);
    Pa_CloseStream(stream);
  }
}

}  // namespace

bool stopRecordChannel(DWORD handle, bool remove) {
  Recorder& r = rec();
  std::lock_guard lk(r.procs);  // waits for a callback under way (not on the capture thread)
  bool found = false;
  for (auto& c : r.clients)
    if (c.chan->handle == handle) {
      c.chan->state.store(BASS_ACTIVE_STOPPED);
      found = true;
    }
  if (remove) std::erase_if(r.clients, [&](const Client& c) { return c.chan->handle == handle; });
  return found;
}

void recordShutdown() {
  Recorder& r = rec();
  r.run.store(false);
  if (r.thread.joinable()) {
    // From a recording callback the capture thread cannot wait for itself: it ends its
    // loop when the callback returns, and the channels below no longer play.
    if (r.thread.get_id() == std::this_thread::get_id())
      r.thread.detach();
    else
      r.thread.join();
  }
  std::lock_guard lk(r.procs);
  for (auto& c : r.clients) c.chan->state.store(BASS_ACTIVE_STOPPED);
  r.clients.clear();
}

namespace testing {
void useNullInput(bool on, double speed, NullInputFill* fill, void* user) {
  NullInput& n = nullInput();
  n.speed = speed;
  n.fill = fill;
  n.user = user;
  n.forced = on;
}
bool usingRealInput() {
  std::lock_guard lk(rec().m);
  return rec().real;
}
}  // namespace testing

}  // namespace quorvel::audio

namespace quorvel::audio {
std::vector<NamedDevice> recordInputDevices() {
  Recorder& r = rec();
  std::lock_guard lk(r.m);
  std::vector<NamedDevice> out;
  if (!r.inited || !r.real) return out;
  for (size_t i = 0; i < r.names.size(); ++i)
    out.push_back({i < r.sources.size() ? r.sources[i] : r.names[i], r.names[i]});
  return out;
}
}  // namespace quorvel::audio

using namespace quorvel::audio;

BOOL BASS_RecordInit(int device) {
  Recorder& r = rec();
  std::lock_guard lk(r.m);
  if (r.inited) return fail(BASS_ERROR_ALREADY);
  if (device < -1 || device > 0) return fail(BASS_ERROR_DEVICE);
  r.devices.clear();
  r.names.clear();
  r.sources.clear();
  // PortAudio stays initialised for the process: its host API modules are loaded once.
  if (!r.paInited) r.paInited = paInitQuiet();
  const char* env = std::getenv("QUORVEL_AUDIO_INPUT");
  const bool nullAsked = (env && std::strcmp(env, "null") == 0) || loopbackDelayMs() >= 0;
  std::optional<ServerDevices> server;
  if (r.paInited && !nullInput().forced.load() && !nullAsked &&
      Pa_GetDefaultInputDevice() != paNoDevice)
    server = serverDevices();
  if (server && !server->sources.empty()) {
    // The server's sources by their names, each opened through the default device.
    const PaDeviceIndex def = Pa_GetDefaultInputDevice();
    for (const NamedDevice& d : server->sources) {
      if (d.id == server->defaultSource) r.defaultIndex = static_cast<int>(r.devices.size());
      r.devices.push_back(def);
      r.names.push_back(d.description);
      r.sources.push_back(d.id);
    }
  } else if (r.paInited && !nullInput().forced.load() && !nullAsked) {
    const PaDeviceIndex def = Pa_GetDefaultInputDevice();
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (!info || info->maxInputChannels < 1) continue;
      if (i == def) r.defaultIndex = static_cast<int>(r.devices.size());
      r.devices.push_back(i);
      r.names.emplace_back(info->name ? info->name : "Input");
    }
  }
  r.real = !r.devices.empty();
  if (!r.real) {
    r.names = {"Null input"};
    r.defaultIndex = 0;
  }
  if (r.names.size() > r.gains.size()) {
    r.names.resize(r.gains.size());
    r.devices.resize(r.gains.size());
    if (r.sources.size() > r.gains.size()) r.sources.resize(r.gains.size());
  }
  if (r.defaultIndex >= static_cast<int>(r.names.size())) r.defaultIndex = 0;
  int start = r.defaultIndex;
  // The input asked for before the device opened (the options of the last run).
  if (const std::string want = wantedInput(); !want.empty())
    for (size_t i = 0; i < r.names.size(); ++i)
      if ((i < r.sources.size() ? r.sources[i] : r.names[i]) == want) start = static_cast<int>(i);
  for (auto& g : r.gains) g.store(1.0f);
  r.selected.store(start);
  r.inited = true;
  setError(BASS_OK);
  return 1;
}

BOOL BASS_RecordFree() {
  Recorder& r = rec();
  {
    std::lock_guard lk(r.m);
    if (!r.inited) return fail(BASS_ERROR_INIT);
  }
  recordShutdown();
  std::vector<DWORD> handles;
  forEachChannel([&](Channel& c) {
    if (c.isRecord) handles.push_back(c.handle);
  });
  for (DWORD h : handles) freeChannel(h);
  std::lock_guard lk(r.m);
  r.inited = false;
  r.real = false;
  setError(BASS_OK);
  return 1;
}

const char* BASS_RecordGetInputName(int input) {
  Recorder& r = rec();
  std::lock_guard lk(r.m);
  if (!r.inited) {
    setError(BASS_ERROR_INIT);
    return nullptr;
  }
  if (input < 0 || input >= static_cast<int>(r.names.size())) {
    setError(BASS_ERROR_ILLPARAM);
    return nullptr;
  }
  setError(BASS_OK);
  return r.names[static_cast<size_t>(input)].c_str();
}

DWORD BASS_RecordGetInput(int input, float* volume) {
  Recorder& r = rec();
  std::lock_guard lk(r.m);
  if (!r.inited) {
    setError(BASS_ERROR_INIT);
    return ~DWORD{0};
  }
  if (input < 0 || input >= static_cast<int>(r.names.size())) {
    setError(BASS_ERROR_ILLPARAM);
    return ~DWORD{0};
  }
  if (volume) *volume = r.gains[static_cast<size_t>(input)].load();
  setError(BASS_OK);
  return r.selected.load() == input ? 0 : BASS_INPUT_OFF;
}

BOOL BASS_RecordSetInput(int input, DWORD flags, float volume) {
  Recorder& r = rec();
  std::lock_guard lk(r.m);
  if (!r.inited) return fail(BASS_ERROR_INIT);
  if (input < 0 || input >= static_cast<int>(r.names.size())) return fail(BASS_ERROR_ILLPARAM);
  if ((flags & BASS_INPUT_ON) && (flags & BASS_INPUT_OFF)) return fail(BASS_ERROR_ILLPARAM);
  if (volume >= 0.0f)
    r.gains[static_cast<size_t>(input)].store(std::min(volume, 1.0f));
  else if (volume != -1.0f)
    return fail(BASS_ERROR_ILLPARAM);
  // One capture device at a time: switching one on selects it; switching the selected
  // one off leaves the capture where it is until another is switched on.
  if (flags & BASS_INPUT_ON) r.selected.store(input);
  setError(BASS_OK);
  return 1;
}

HRECORD BASS_RecordStart(DWORD freq, DWORD chans, DWORD flags, RECORDPROC* proc, void* user) {
  Recorder& r = rec();
  // The callbacks' lock first: a callback may call BASS_RecordFree, which takes r.m.
  std::lock_guard pl(r.procs);
  std::lock_guard lk(r.m);
  if (!r.inited) return fail(BASS_ERROR_INIT);
  if ((freq != 0 && freq != kRate) || (chans != 0 && chans != kChans))
    return fail(BASS_ERROR_FORMAT);
  if (!r.run.load()) {
    if (r.thread.joinable()) r.thread.join();
    PaStream* s = nullptr;
    int ch = 2;
    if (r.real) {
      const int sel = std::max(0, r.selected.load());
      s = openInput(r.devices[static_cast<size_t>(sel)], &ch, sourceOf(sel));
      if (!s) s = openInput(r.devices[static_cast<size_t>(r.defaultIndex)], &ch);
      if (!s) return fail(BASS_ERROR_DEVICE);
    }
    r.run.store(true);
    r.thread = std::thread(captureLoop, s, ch);
  }
  auto c = std::make_shared<Channel>();
  c->isRecord = true;
  c->flags = flags;
  c->src = std::make_unique<RecordSource>();
  c->state.store((flags & kRecordPause) ? BASS_ACTIVE_PAUSED : BASS_ACTIVE_PLAYING);
  registerRecordChannel(c);
  r.clients.push_back({c, proc, user});
  // The recording thread copies the list for each block into this room, never growing it.
  if (r.delivering.capacity() < r.clients.size()) r.delivering.reserve(r.clients.size() + 8);
  setError(BASS_OK);
  return c->handle;
}

double BASS_RecordGetStartTime(HRECORD handle) {
  auto c = findChannel(handle);
  if (!c || !c->isRecord) {
    setError(BASS_ERROR_HANDLE);
    return 0.0;
  }
  setError(BASS_OK);
  return double(c->recordStartNs.load()) / 1e9;
}
