#pragma once
// One latency measurement on the audio layer: the probe is played on the output while the
// selected input records, through the same clocks a take lines its voice up with.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/quorvel_audio.h"
#include "record/latency_probe.h"

namespace quorvel::record {

class LatencyMeter {
 public:
  enum class Outcome { Measured, NoInput, NoOutput, NotHeard, NoClock };
  struct Result {
    Outcome outcome = Outcome::NoClock;
    double correctionMs = 0;  // for voiceShiftFrames: how much later than reported the voice is
    double score = 0;         // how clean the copy that came back is (1: exact)
  };

  LatencyMeter();
  ~LatencyMeter();
  LatencyMeter(const LatencyMeter&) = delete;
  LatencyMeter& operator=(const LatencyMeter&) = delete;

  // Starts the probe; the recording joins it in its quiet lead-in. False when the output
  // cannot play it (finish() says so).
  bool start();
  // Waits up to `ms` for more audio. True once everything needed is in, or the
  // measurement gave up.
  bool wait(int ms);
  // Stops both sides and works out the correction.
  Result finish();

 private:
  static BOOL recordProc(HRECORD, const void* buffer, DWORD length, void* user);
  static DWORD probeProc(HSTREAM, void* buffer, DWORD length, void* user);
  static void encodeProc(HENCODE, DWORD, const void*, DWORD length, void* user);
  void wake();
  void stopDevices();

  std::vector<float> probe_;
  std::vector<float> recorded_;
  std::atomic<size_t> frames_{0};
  std::atomic<size_t> played_{0};
  std::atomic<int64_t> firstEncoded_{-1};  // the probe frame the writer began with
  std::mutex m_;
  std::condition_variable more_;
  uint64_t events_ = 0;  // blocks played or recorded, under m_
  HRECORD rec_ = 0;
  HSTREAM stream_ = 0;
  HENCODE enc_ = 0;
  Outcome outcome_ = Outcome::Measured;  // until something fails
  double capturedAt_ = 0, heardAt_ = 0;
  std::chrono::steady_clock::time_point deadline_;
};

}  // namespace quorvel::record
