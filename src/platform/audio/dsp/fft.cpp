/*
 * Turns 2048 mono samples into 1024 spectrum magnitudes through one FFTW plan bound to buffers the
 * object owns. Each magnitudes() call overwrites those buffers, so calls on one object must not
 * overlap.
 */
#include "platform/audio/dsp/fft.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace quorvel::audio::dsp {

namespace {
// FFTW's planner is not thread-safe; execution of distinct plans is.
std::mutex& plannerMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

struct Fft2048::Impl {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  float window[kSize];
  float scale = 0.0f;
};

Fft2048::Fft2048() : impl_(new Impl) {
  impl_->in = static_cast<float*>(fftwf_malloc(sizeof(float) * kSize));
  impl_->out = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * (kSize / 2 + 1)));
  {
    std::lock_guard lock(plannerMutex());
    // Destroying the input is acceptable because magnitudes() refills it before each run.
    impl_->plan = fftwf_plan_dft_r2c_1d(static_cast<int>(kSize), impl_->in, impl_->out,
                                        FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  }
  double sum = 0.0;
  for (size_t i = 0; i < kSize; ++i) {
    // Periodic Hann: the usual choice for spectral analysis of a stream.
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / double(kSize));
    impl_->window[i] = static_cast<float>(w);
    sum += w;
  }
  // The window sums to 1024, so the scale is 1/512.
  impl_->scale = static_cast<float>(2.0 / sum);
}

Fft2048::~Fft2048() {
  {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(impl_->plan);
  }
  fftwf_free(impl_->in);
  fftwf_free(impl_->out);
  delete impl_;
}

void Fft2048::magnitudes(const float* mono, float* out) {
  Impl& d = *impl_;
  for (size_t i = 0; i < kSize; ++i) {
    const float v = mono[i];
    // A single NaN or infinity would spread through the transform across the bins, so it becomes
    // silence.
    d.in[i] = std::isfinite(v) ? v * d.window[i] : 0.0f;
  }
  fftwf_execute(d.plan);
  // DC has no mirrored negative-frequency half, hence the extra 0.5: a constant 1.0 sums to 1024
  // and gives 1.0.
  out[0] = std::fabs(d.out[0][0]) * d.scale * 0.5f;
  for (size_t k = 1; k < kBins; ++k) out[k] = std::hypot(d.out[k][0], d.out[k][1]) * d.scale;
}

}  // namespace quorvel::audio::dsp
