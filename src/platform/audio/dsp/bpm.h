#pragma once
// Tempo (BPM) detection over SoundTouch's BPMDetect.

#include <cstddef>
#include <memory>

namespace quorvel::audio::dsp {

// Streaming form, for decoding a long stretch of audio block by block.
class BpmDetector {
 public:
  BpmDetector();
  ~BpmDetector();
  BpmDetector(const BpmDetector&) = delete;
  BpmDetector& operator=(const BpmDetector&) = delete;

  void put(const float* interleavedStereo, size_t frames);
  // The tempo found so far folded into [minBpm, maxBpm] by doubling or halving
  // (no folding when the range is not positive and increasing); 0 when none was found.
  float result(float minBpm, float maxBpm);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

float detectBpm(const float* interleavedStereo, size_t frames, float minBpm, float maxBpm);

// Folds bpm into [minBpm, maxBpm] by doubling/halving; when the range is narrower than an
// octave and no multiple lands in it, the multiple nearest to the range is returned.
float foldBpm(float bpm, float minBpm, float maxBpm);

}  // namespace quorvel::audio::dsp
