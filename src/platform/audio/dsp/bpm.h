#pragma once
// Tempo (BPM) detection: an onset envelope (spectral flux), its autocorrelation, and the
// tempo whose comb of beat periods is strongest, weighed by how likely a listener is to tap
// at that rate. The octave (half or double) is chosen by that same beat strength.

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
  // The tempo of what was put, searched within [minBpm, maxBpm] (30 to 240 when the range
  // is not positive and increasing); 0 when none was found.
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
