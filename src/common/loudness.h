#pragma once
// Loudness of stereo float audio after EBU R128 (libebur128): integrated loudness, true
// peak and sample peak, fed block by block or measured over one buffer.
#include <cstddef>
#include <memory>

namespace quorvel {

struct Loudness {
  double integratedLufs;  // -inf for silence
  double truePeakDb;      // dBTP
  double samplePeakDb;    // dBFS
};

class LoudnessMeter {
 public:
  explicit LoudnessMeter(unsigned rate = 44100);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  // Interleaved stereo.
  void add(const float* stereo, size_t frames);
  Loudness result() const;

 private:
  struct State;
  std::unique_ptr<State> st_;
};

Loudness measureLoudness(const float* stereo, size_t frames, unsigned rate = 44100);

}  // namespace quorvel
