/*
 * Makes stereo sines with equal samples on both sides and reads pitch and level back as plain
 * numbers. Output from the unit under test is split with channel, then goes through peakFrequency
 * into cents, or through rms into toDb. Nothing keeps state between calls, and seconds become
 * frames at the fixed rate kFs.
 */
#pragma once
// Test signals and measurements for the DSP tests.

#include <fftw3.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace quorvel::audio::dsp::testutil {

constexpr double kFs = 44100.0;

// Interleaved stereo sine, same in both channels.
inline std::vector<float> stereoSine(double hz, double seconds, double amp) {
  const size_t n = static_cast<size_t>(seconds * kFs);
  std::vector<float> v(2 * n);
  for (size_t i = 0; i < n; ++i) {
    const float s = static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * i / kFs));
    v[2 * i] = v[2 * i + 1] = s;
  }
  return v;
}

inline std::vector<float> channel(const std::vector<float>& st, int ch) {
  std::vector<float> m(st.size() / 2);
  for (size_t i = 0; i < m.size(); ++i) m[i] = st[2 * i + ch];
  return m;
}

// Frequency of the strongest component of x[from, from + 2^16): Hann window, FFT,
// parabolic interpolation on the log magnitude around the peak.
inline double peakFrequency(const std::vector<float>& x, size_t from) {
  // Bins lie 44100 / 65536 = 0.67 Hz apart, more than two cents at 440 Hz (0.51 Hz), so the peak
  // bin alone would be too coarse.
  constexpr int N = 1 << 16;
  std::vector<float> in(N);
  std::vector<fftwf_complex> out(N / 2 + 1);
  for (int i = 0; i < N; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / N);
    in[i] = static_cast<float>((from + i < x.size() ? x[from + i] : 0.0) * w);
  }
  // The input is already filled here, which works because FFTW_ESTIMATE leaves the arrays
  // untouched; FFTW_MEASURE would overwrite them.
  fftwf_plan p = fftwf_plan_dft_r2c_1d(N, in.data(), out.data(), FFTW_ESTIMATE);
  fftwf_execute(p);
  fftwf_destroy_plan(p);
  std::vector<double> mag(N / 2 + 1);
  for (int k = 0; k <= N / 2; ++k) mag[k] = std::hypot(out[k][0], out[k][1]) + 1e-30;
  // The search skips the first and last bins, so best - 1 and best + 1 exist for the parabola.
  int best = 1;
  for (int k = 2; k < N / 2; ++k)
    if (mag[k] > mag[best]) best = k;
  const double a = std::log(mag[best - 1]), b = std::log(mag[best]), c = std::log(mag[best + 1]);
  const double delta = 0.5 * (a - c) / (a - 2 * b + c);
  return (best + delta) * kFs / N;
}

inline double cents(double measured, double expected) {
  return 1200.0 * std::log2(measured / expected);
}

inline double rms(const float* x, size_t n, size_t stride = 1) {
  double s = 0;
  for (size_t i = 0; i < n; ++i) s += double(x[i * stride]) * x[i * stride];
  return n ? std::sqrt(s / n) : 0.0;
}

inline double toDb(double lin) {
  return 20.0 * std::log10(lin);
}

}  // namespace quorvel::audio::dsp::testutil
