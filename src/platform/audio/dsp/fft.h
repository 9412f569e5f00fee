#pragma once
// 2048-point magnitude spectrum for the spectrum display.

#include <cstddef>

namespace quorvel::audio::dsp {

// Hann-windowed real FFT (FFTW, single precision). The plan is made once in the
// constructor; magnitudes() does no allocation and no planning.
//
// Scale: out[k] = |X[k]| / (sum of the window / 2), so a full-scale sine centred on a
// bin gives 1.0 in that bin (about 0.85 for a sine halfway between two bins). out[0] is
// the DC term at the same scale halved, out[1023] the bin just below Nyquist.
class Fft2048 {
 public:
  static constexpr size_t kSize = 2048;
  static constexpr size_t kBins = 1024;

  Fft2048();
  ~Fft2048();
  Fft2048(const Fft2048&) = delete;
  Fft2048& operator=(const Fft2048&) = delete;

  void magnitudes(const float* mono2048, float* out1024);

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace quorvel::audio::dsp
