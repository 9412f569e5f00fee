#pragma once
// The output device (PortAudio, or a null device paced by the clock) and the update thread
// that renders the playing channels a little ahead of it.
#include <portaudio.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/engine/engine.h"

namespace quorvel::audio {

constexpr size_t kRingFrames = 16384;  // power of two
// A change of key, tempo or volume is rendered into the next block, heard after what is
// already rendered: the lead is kept short (~17 ms), in blocks of ~6 ms.
constexpr size_t kBlock = 256;
constexpr uint64_t kTargetFill = 768;

// Output: a single-producer single-consumer ring read by the device callback.
struct Output {
  std::vector<float> ring = std::vector<float>(kRingFrames * 2);
  std::atomic<uint64_t> written{0};
  std::atomic<uint64_t> consumed{0};
  // Frames before this index are skipped unheard (stop, pause or seek of the song).
  std::atomic<uint64_t> dropTo{0};
  std::atomic<uint64_t> latency{0};
  std::atomic<bool> failed{false};
  PaStream* pa = nullptr;
  std::string routedTo;  // the device asked for, once the stream plays into it
  std::thread nullThread;
  std::atomic<bool> nullRun{false};

  // The ring index being heard now, kept by the device side at each pull.
  std::atomic<uint64_t> heardAt{0};
  // Silence played since the ring last ran dry (device side only).
  uint64_t dryFrames = 0;
  // The ring index where a pull last found the ring dry (all ones once the update thread
  // has looked): a block written there afterwards follows a gap the ear heard.
  std::atomic<uint64_t> dryAt{~uint64_t{0}};
  // The most a pull has asked for: a sound server may take far more than the buffer asked
  // for at once, and the ring must hold that much besides the lead.
  std::atomic<uint64_t> largestPull{0};
  uint64_t targetFill() const {
    const uint64_t t =
        std::max<uint64_t>(kTargetFill, largestPull.load(std::memory_order_relaxed) + 2 * kBlock);
    return std::min<uint64_t>(t, kRingFrames - kBlock);
  }
  std::atomic<uint64_t> underruns{0};

  // The update thread sleeps on `pulls` while the ring is full; a pull that leaves no more
  // than `wakeBelow` frames in it wakes the thread (one wake per round of rendering).
  std::atomic<uint32_t> pulls{0};
  std::atomic<uint64_t> wakeBelow{0};
  void wakeRenderer();
  // The null output sleeps on `nullKick` while the ring is empty and nothing plays.
  std::atomic<uint32_t> nullKick{0};
  std::atomic<bool> nullSleeping{false};
  std::atomic<bool> rendererAsleep{false};
  std::atomic<bool> rendering{false};  // the update thread has channels to play

  // When output frames reach the ear: each pull notes the ring index of its first frame and
  // the moment that frame leaves the device (the steady clock plus the delay the device
  // reports). Kept for the last few seconds, each slot guarded by its own sequence number.
  struct Stamp {
    std::atomic<uint32_t> seq{0};
    std::atomic<uint64_t> index{0};
    std::atomic<int64_t> ns{0};
  };
  static constexpr size_t kStamps = 2048;
  std::array<Stamp, kStamps> stamps;
  std::atomic<uint64_t> stampCount{0};
  void stamp(uint64_t index, int64_t ns);
  // When ring index `index` left the device, in steady-clock nanoseconds; 0 while it has not.
  int64_t heardTimeOf(uint64_t index) const;

  // Device side: never locks, allocates or decodes. `delayNs` is how long the first frame
  // handed over now takes to reach the ear.
  void pull(float* out, size_t frames, int64_t delayNs = 0);
  uint64_t heard() const { return heardAt.load(std::memory_order_acquire); }
};

// What BASS_Init opened, and the update thread.
struct OutputState {
  std::mutex devMutex;  // init / free
  bool inited = false;
  int device = 0;
  Output* out = nullptr;
  std::atomic<float> masterVolume{1.0f};
  float appliedMaster = 1.0f;

  std::thread updateThread;
  std::atomic<bool> running{false};
  std::mutex wakeMutex;
  std::condition_variable wake;
  uint64_t wakeCount = 0;  // under wakeMutex: a wake is never lost between check and wait

  std::once_flag paOnce;
  bool paOk = false;
};

OutputState& outputState();

// The output index being heard now (0 without a device).
uint64_t heardIndex();
// When output index `index` reached the ear (steady-clock nanoseconds), 0 while not known.
int64_t heardTimeOfIndex(uint64_t index);
bool outputFailed();
// Skips what is rendered ahead of the device after `changed` was stopped or moved.
void dropUnheard(const Channel& changed);

// Opens the real device for `device` (false: use the null output).
bool openOutput(int device, Output* o);
void startNullOutput(Output* o);
void closeOutput(Output* o);

// Raises the calling thread's priority where the system allows it.
void preferAudioThread();
// The same for the calling thread while it lives, for the threads a device starts.
class AudioPriorityWhileOpening {
 public:
  AudioPriorityWhileOpening();
  ~AudioPriorityWhileOpening();

 private:
  int saved_ = 0;
  bool raised_ = false;
};

void startUpdateThread();
void stopUpdateThread();
// Something may play now (a channel started, moved or was given a source): the update
// thread, asleep while nothing played, looks again.
void wakeUpdateThread();

}  // namespace quorvel::audio
