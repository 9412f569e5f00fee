#pragma once
// Engine internals shared by the engine's translation units.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/engine/channels.h"
#include "platform/audio/engine/source.h"

namespace quorvel::audio {

// A channel, sync, DSP or effect handle inside the engine (the API's 32-bit handles).
using Handle = uint32_t;

int lastError();

// One entry of a channel's processing chain: a user DSP callback or a built-in effect.
struct ChainEntry {
  DWORD handle = 0;
  int priority = 0;
  uint64_t order = 0;
  DSPPROC* proc = nullptr;
  void* user = nullptr;
  std::shared_ptr<class FxUnit> fx;
};

struct SyncEntry {
  DWORD handle = 0;
  DWORD type = 0;  // without MIXTIME / ONETIME bits
  bool mixtime = false;
  bool onetime = false;
  QWORD param = 0;
  SYNCPROC* proc = nullptr;
  void* user = nullptr;
};

class Encoder;

// Where a block of a playing channel landed in the output stream, for heard positions.
struct Marker {
  uint64_t master = 0;  // output frame index of the block's first frame
  int64_t srcStart = 0;
  int64_t srcEnd = 0;
  int64_t tickStart = -1;
  int64_t tickEnd = -1;
  uint32_t frames = 0;
};

// The blocks rendered but not yet heard, oldest first. Fixed room, so the render path does
// not allocate; when full the oldest is dropped.
class MarkerRing {
 public:
  static constexpr size_t kCapacity = 512;
  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  const Marker& operator[](size_t i) const { return slots_[(first_ + i) % kCapacity]; }
  const Marker& front() const { return slots_[first_]; }
  void pop_front() {
    first_ = (first_ + 1) % kCapacity;
    --size_;
  }
  void push_back(const Marker& m) {
    if (size_ == kCapacity) pop_front();
    slots_[(first_ + size_) % kCapacity] = m;
    ++size_;
  }
  void clear() { first_ = size_ = 0; }

 private:
  std::vector<Marker> slots_ = std::vector<Marker>(kCapacity);
  size_t first_ = 0;
  size_t size_ = 0;
};

// Changes handed to the render of a channel by other threads. The lock is held only to copy
// entries, never while rendering; a change of the same target replaces the one pending.
class ChangeQueue {
 public:
  static constexpr size_t kCapacity = 64;
  using Batch = std::array<SourceChange, kCapacity>;
  // False when full of other targets (the caller then waits for the channel).
  bool push(const SourceChange& c) {
    std::lock_guard lk(m_);
    for (size_t i = 0; i < n_; ++i)
      if (slots_[i].sameTarget(c)) {
        slots_[i] = c;
        return true;
      }
    if (n_ == kCapacity) return false;
    slots_[n_++] = c;
    pending_.store(true, std::memory_order_release);
    return true;
  }
  size_t take(Batch& out) {
    if (!pending_.load(std::memory_order_acquire)) return 0;
    std::lock_guard lk(m_);
    const size_t n = n_;
    std::copy(slots_.begin(), slots_.begin() + std::ptrdiff_t(n), out.begin());
    n_ = 0;
    pending_.store(false, std::memory_order_relaxed);
    return n;
  }

 private:
  std::mutex m_;
  Batch slots_{};
  size_t n_ = 0;
  std::atomic<bool> pending_{false};
};

struct Channel {
  DWORD handle = 0;
  DWORD flags = 0;
  std::unique_ptr<Source> src;
  std::recursive_mutex lock;  // held while rendering or touching src
  DWORD ctype = 0;            // the source's, set at creation
  ChangeQueue changes;        // applied under `lock` before the source is used
  std::atomic<float> volume{1.0f};
  std::atomic<DWORD> mixerFlags{0};    // as a mixer's source (BASS_MIXER_CHAN_*)
  float appliedVolume = 1.0f;          // last gain used, for ramps
  std::atomic<float> dspVolume{1.0f};  // BASS_ATTRIB_VOLDSP
  float appliedDspVolume = 1.0f;
  std::atomic<int> state{BASS_ACTIVE_STOPPED};
  std::atomic<bool> ended{false};  // source has ended; written under lock, read without
  uint64_t endMaster = 0;          // output index where the end will be heard
  bool endPending = false;
  bool isRecord = false;
  std::string filename;
  std::vector<ChainEntry> chain;
  std::vector<SyncEntry> syncs;
  std::vector<std::shared_ptr<Encoder>> encoders;
  std::vector<int16_t> pcm;  // 16-bit view of a block for DSPs without BASS_CONFIG_FLOATDSP
  MarkerRing markers;
  // Recent output (pre-volume) for levels, spectrum and GetData of playing channels.
  std::vector<float> hist;  // ring of kHist frames
  uint64_t histEnd = 0;     // output index after the last frame written
  std::atomic<DWORD> recordLevel{0};
  // Recording channels: when their first delivered frame reached the input (steady-clock
  // nanoseconds, 0 before any), the best of what each block tells.
  std::atomic<int64_t> recordStartNs{0};
  uint64_t recordFrames = 0;    // frames delivered, on the recording thread
  std::vector<DWORD> children;  // channels freed with this one (tempo FREESOURCE)
  // A callback that frees the channel while it renders (mix-time sync, DSP) must not pull
  // the source out from under the render: the render drops it when it returns.
  std::thread::id renderThread;
  bool freed = false;
  DWORD bytesPerFrame() const { return (flags & BASS_SAMPLE_FLOAT) ? 8 : 4; }
};

constexpr size_t kHist = 8192;

std::shared_ptr<Channel> findChannel(DWORD handle);
DWORD newHandle();

// Pulls frames from a DECODE channel through its chain (DSP, FX, encoders, syncs) on the
// caller's thread. Returns the frames produced; fewer means the channel ended.
size_t pullChannel(Channel& c, float* out, size_t frames);
// Same, by handle, with the channel's VOL applied (for mixers). 0 for unknown handles.
// `heardAt`: the output index where the block will be heard, when a playing mixer pulls
// it (the channel then keeps a heard position); all ones for a pull heard by no one.
size_t pullChannelByHandle(DWORD handle, float* out, size_t frames, bool applyVolume, bool* ended,
                           uint64_t heardAt = ~uint64_t{0});
bool seekChannelFrames(DWORD handle, int64_t frame);
int64_t channelPositionFrames(DWORD handle);
int64_t channelLengthFrames(DWORD handle);
bool freeChannel(DWORD handle);

// Encoders (encode.cpp).
class Encoder {
 public:
  virtual ~Encoder() = default;
  virtual void write(const float* frames, size_t count) = 0;
  virtual void stop() = 0;     // finishes the file, or drops it after a failure
  virtual void abandon() = 0;  // drops the file: the target stays as it was
  virtual bool active() const = 0;
  virtual int errorCode() const = 0;  // BASS_OK until a write or the finish failed
  virtual std::string errorText() const = 0;
  DWORD handle = 0;
  DWORD channel = 0;
  // Output index of the first frame written while the channel played through the output;
  // all ones while none has been.
  std::atomic<uint64_t> firstMaster{~uint64_t{0}};
};
// path "-" writes to standard output. With `ownThread` the file is written by a thread of
// the encoder's own, fed through a ring. Returns nullptr with *error (and *why) set.
std::shared_ptr<Encoder> makeWavEncoder(const char* path, ENCODEPROC* proc, void* user,
                                        bool keepPart, bool ownThread, int* error,
                                        std::string* why = nullptr);
// Tests only: WAV writers made after this count their data from `bytes`, so the 4 GiB
// limit is reached without writing 4 GiB.
void setWavWriterStartForTest(uint64_t bytes);

// Built-in effects (fx.cpp).
class FxUnit {
 public:
  virtual ~FxUnit() = default;
  virtual void process(float* interleaved, size_t frames) = 0;
  virtual bool setParams(const void* params) = 0;
  virtual bool getParams(void* params) const = 0;
};
std::shared_ptr<FxUnit> makeFx(DWORD type);

// File decoding (decoders.cpp). Returns nullptr with *error set.
std::unique_ptr<Source> openFileSource(bool mem, const void* file, QWORD offset, QWORD length,
                                       DWORD flags, std::string* name, int* error);
bool isFileSource(const Source& s);

// Decode-ahead (prefetch.cpp): a file source wrapped so a worker thread decodes ahead of the
// reader. Other sources come back as they are.
std::unique_ptr<Source> decodeAhead(std::unique_ptr<Source> src);

// Recording (record.cpp).
void recordShutdown();
bool stopRecordChannel(DWORD handle, bool remove);

// Applies the changes other threads queued for the channel (its lock held).
void applyQueuedChanges(Channel& c);

bool engineInitialised();
// Pa_Initialize without the host APIs' stderr noise.
bool paInitQuiet();
bool floatDsp();

}  // namespace quorvel::audio

namespace quorvel::audio {
// Runs fn on every channel (outside the registry lock).
void forEachChannel(const std::function<void(Channel&)>& fn);
void registerRecordChannel(std::shared_ptr<Channel> c);
}  // namespace quorvel::audio
