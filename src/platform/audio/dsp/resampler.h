#pragma once
// Band-limited resampler of 44100 Hz stereo whose ratio may change at any output
// sample, so a new key bends the tone instead of cutting it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel::audio::dsp {

class VariableResampler {
 public:
  // Most frames one put() may take; produce() must run between two puts.
  static constexpr size_t kMaxPut = 8192;

  VariableResampler();

  // Input frames consumed per output frame. The low-pass follows ratios up to 8 and
  // stays at its lowest beyond. A new cutoff rebuilds the filter table in place (tens of
  // microseconds at common keys, no allocation).
  void setRatio(double ratio);
  double ratio() const { return ratio_; }

  // Drops all input; the read position goes back to the start with silence before it.
  void clear();

  // Appends `frames` interleaved stereo frames (at most kMaxPut).
  void put(const float* in, size_t frames);

  // Input frames not yet passed by the read position.
  double pending() const;

  // Output frames that produce() could write now.
  size_t ready() const;

  // Writes up to maxFrames interleaved output frames that have their full input
  // support; returns how many.
  size_t produce(float* out, size_t maxFrames);

  // End of input: silence after it lets the last samples through (then produce()).
  void flushTail();

 private:
  void buildTable(double cutoff);
  void compact();

  // Filter table: for each of kPhases fractional positions, taps_ weights normalised to
  // a sum of 1, and the step to the next phase for linear interpolation between phases.
  std::vector<float> coef_;
  std::vector<float> slope_;
  int taps_ = 0;  // multiple of the vector width; the last ones may be zero
  int reach_ = 0;
  double cutoff_ = -1.0;

  // De-interleaved input: [0, n_) holds samples, ipos_ + frac_ is the read position.
  std::vector<float> inL_;
  std::vector<float> inR_;
  size_t n_ = 0;
  size_t ipos_ = 0;
  uint32_t frac_ = 0;                  // in 2^-32 frames
  uint64_t step_ = uint64_t(1) << 32;  // ratio_ in 2^-32 frames
  double ratio_ = 1.0;

  double position() const { return double(ipos_) + double(frac_) * 0x1p-32; }
};

}  // namespace quorvel::audio::dsp
