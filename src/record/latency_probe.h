#pragma once
// Measuring the recording latency: a probe of short noise bursts is played, recorded back,
// and found in the recording by cross-correlation. Where it lands, against where the
// devices' clocks say it should, is the correction a take needs (see alignment.h).
#include <cstdint>
#include <vector>

namespace quorvel::record {

inline constexpr int kProbeRate = 44100;

// The probe, mono: a quiet lead-in, then bursts of noise at uneven gaps, each burst its
// own noise, so no burst correlates with another and no lag but the true one matches.
std::vector<float> latencyProbe();

struct ProbeMatch {
  int64_t at = -1;      // frame of `recorded` where the probe's first frame lies; -1: none
  double score = 0;     // normalised correlation there, 1 for a clean copy
  double runnerUp = 0;  // best score at least 5 ms away from `at`
  bool found() const { return score >= 0.3 && score >= 2 * runnerUp; }
};

// Looks for `probe` in `recorded` at frames [from, to], clamped to where its bursts fit
// (its quiet lead-in may lie before the recording's start: `at` is negative then).
ProbeMatch findProbe(const std::vector<float>& recorded, const std::vector<float>& probe,
                     int64_t from, int64_t to);

// How many frames later the sound of `backing` lies in `voice` (negative: earlier), by
// cross-correlation over lags within ±`maxLag`: how well a take lines up with its backing.
int64_t offsetFrames(const std::vector<float>& backing, const std::vector<float>& voice,
                     int64_t maxLag);

// The correction in milliseconds that puts the probe's first frame, found at `at` in a
// recording whose first frame reached the input at `capturedAt`, where the output's clock
// says it was heard (`heardAt`, seconds on the same clock).
inline double correctionMs(double heardAt, double capturedAt, int64_t at, int rate = kProbeRate) {
  return (double(at) / rate - (heardAt - capturedAt)) * 1000.0;
}

}  // namespace quorvel::record
