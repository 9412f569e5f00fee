#pragma once
// A streaming pitch tracker for a singing voice (YIN: the cumulative mean normalised
// difference function). Blocks of any size go in; an estimate comes out every hop, stamped
// with the time of the input it describes, so a live view and an offline score read the
// same numbers. Nothing allocates after construction.
#include <cstddef>
#include <vector>

namespace quorvel::score {

struct PitchEstimate {
  double time = 0;       // seconds from the first sample pushed, the analysis window's centre
  float hz = 0;          // 0 when no pitch was found
  float confidence = 0;  // 0..1: 1 - the normalised difference at the chosen period
  bool voiced() const { return hz > 0; }
  // MIDI note number (69 = A 440 Hz), fractional.
  double midi() const;
};

struct PitchTrackerOptions {
  double sampleRate = 44100;
  double minHz = 55;  // a bass an octave under the tune still fits
  double maxHz = 1100;
  double hopSeconds = 0.01;
  float threshold = 0.2f;    // largest normalised difference still taken as periodic
  float silenceDb = -55.0f;  // windows quieter than this (RMS, dBFS) give no pitch
};

class PitchTracker {
 public:
  explicit PitchTracker(const PitchTrackerOptions& options = {});

  // Mono samples at the options' rate. Every estimate completed by them is appended to
  // `out` (reserve room for n / hop + 1 to keep this free of allocation).
  void push(const float* samples, size_t n, std::vector<PitchEstimate>& out);
  void reset();

  // The time between a sample entering and the estimate centred on it coming out.
  double latencySeconds() const;
  double hopSeconds() const;
  const PitchTrackerOptions& options() const { return opt_; }

 private:
  void decimated(float x, std::vector<PitchEstimate>& out);
  PitchEstimate analyse(const float* x) const;

  PitchTrackerOptions opt_;
  int factor_ = 1;       // input samples per analysed sample
  double rate_ = 44100;  // analysed rate
  std::vector<float> taps_;
  std::vector<float> history_;  // the low-pass's input, twice over for a contiguous read
  size_t histPos_ = 0;
  int phase_ = 0;
  size_t window_ = 0, maxLag_ = 0, minLag_ = 0, hop_ = 0;
  std::vector<float> frame_;  // the analysed samples of the next window, filled_ of them
  size_t filled_ = 0;
  long long analysedStart_ = 0;      // analysed-rate index of frame_[0]
  mutable std::vector<float> diff_;  // normalised difference by lag
  mutable std::vector<float> raw_;
};

// The whole of a mono signal, as the stream would give it.
std::vector<PitchEstimate> trackPitch(const float* samples, size_t n,
                                      const PitchTrackerOptions& options = {});

}  // namespace quorvel::score
