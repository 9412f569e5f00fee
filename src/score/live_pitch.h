#pragma once
// The singer's pitch while a song plays: a capture of the recording input of its own
// (beside the take's and the level meter's), tracked on the capture's thread as each block
// arrives, so the window only reads finished estimates. Each is stamped with the moment its
// sound reached the input, on the audio layer's steady clock.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio/quorvel_audio.h"
#include "score/pitch_tracker.h"

namespace quorvel::score {

class LivePitch {
 public:
  LivePitch();
  ~LivePitch();
  LivePitch(const LivePitch&) = delete;
  LivePitch& operator=(const LivePitch&) = delete;

  // False when the input refused (the audio layer's error code is left for the caller).
  bool start();
  void stop();
  bool running() const { return handle_ != 0; }

  // Appends what was estimated since the last call; `time` is the steady-clock second at
  // which the centre of the estimate's window reached the input. A reader that has not
  // fetched for about five seconds misses what came after.
  void take(std::vector<PitchEstimate>& out);
  // From a sample reaching the input to the estimate centred on it being ready.
  double trackerLatencySeconds() const { return tracker_.latencySeconds(); }
  // The capture thread's time spent tracking, in seconds, since start (for measurements).
  double busySeconds() const { return double(busyNs_.load()) / 1e9; }

  // The steady clock of the audio layer, in seconds.
  static double now();

 private:
  static BOOL recordProc(HRECORD handle, const void* buffer, DWORD length, void* user);
  void block(const int16_t* stereo, size_t frames);

  HRECORD handle_ = 0;
  PitchTracker tracker_;
  std::vector<float> mono_;
  std::vector<PitchEstimate> fresh_;
  std::vector<PitchEstimate> ring_;
  std::atomic<uint64_t> head_{0}, tail_{0};
  std::atomic<int64_t> busyNs_{0};
};

}  // namespace quorvel::score
