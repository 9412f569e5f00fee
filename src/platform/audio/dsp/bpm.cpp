/*
 * Estimates a tempo with SoundTouch's BPMDetect, block by block through BpmDetector or in one call
 * through detectBpm, and folds it into the wanted range.
 */
#include "platform/audio/dsp/bpm.h"

#include <BPMDetect.h>

#include <algorithm>
#include <cmath>

namespace quorvel::audio::dsp {

// Fixed to stereo at 44100 Hz, so put must be given that format; at another rate the tempo would
// come out scaled.
struct BpmDetector::Impl {
  soundtouch::BPMDetect detect{2, 44100};
};

BpmDetector::BpmDetector() : impl_(std::make_unique<Impl>()) {}
BpmDetector::~BpmDetector() = default;

void BpmDetector::put(const float* s, size_t frames) {
  // BPMDetect takes an int count; feed long buffers in slices.
  constexpr size_t kSlice = 1 << 16;
  while (frames > 0) {
    const size_t n = std::min(frames, kSlice);
    impl_->detect.inputSamples(s, static_cast<int>(n));
    s += 2 * n;
    frames -= n;
  }
}

float BpmDetector::result(float minBpm, float maxBpm) {
  const float bpm = impl_->detect.getBpm();
  // Written as a negated test so that NaN is rejected too.
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return 0.0f;
  return foldBpm(bpm, minBpm, maxBpm);
}

float foldBpm(float bpm, float minBpm, float maxBpm) {
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return 0.0f;
  if (!(minBpm > 0.0f) || !(maxBpm > minBpm) || !std::isfinite(maxBpm)) return bpm;
  while (bpm < minBpm) bpm *= 2.0f;
  while (bpm > maxBpm) bpm /= 2.0f;
  if (bpm >= minBpm) return bpm;
  // Range narrower than an octave and missed: take the nearer of bpm and 2*bpm.
  const float up = bpm * 2.0f;
  // For 90 in [100, 120], 100 / 90 = 1.11 is less than 180 / 120 = 1.5, so 90 is nearer and is
  // returned.
  return (minBpm / bpm < up / maxBpm) ? bpm : up;
}

float detectBpm(const float* s, size_t frames, float minBpm, float maxBpm) {
  if (!s || frames == 0) return 0.0f;
  BpmDetector d;
  d.put(s, frames);
  return d.result(minBpm, maxBpm);
}

}  // namespace quorvel::audio::dsp
