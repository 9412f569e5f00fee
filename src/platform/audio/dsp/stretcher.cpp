#include "platform/audio/dsp/stretcher.h"

#include <SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace quorvel::audio::dsp {

Stretcher::~Stretcher() = default;

namespace {

// Windowed-sinc kernel, tabulated once: sinc(x) * Kaiser(x / kHalfZeros), x in [0, kHalfZeros].
constexpr int kHalfZeros = 16;
constexpr int kTableRes = 512;

double besselI0(double x) {
  double sum = 1.0, term = 1.0;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2.0 * k)) * (x / (2.0 * k));
    sum += term;
    if (term < 1e-12 * sum) break;
  }
  return sum;
}

const std::vector<float>& kernelTable() {
  static const std::vector<float> table = [] {
    constexpr double beta = 8.0;
    std::vector<float> t(kHalfZeros * kTableRes + 2, 0.0f);
    const double norm = besselI0(beta);
    for (int i = 0; i <= kHalfZeros * kTableRes; ++i) {
      const double x = double(i) / kTableRes;
      const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double r = x / kHalfZeros;
      t[i] =
          static_cast<float>(sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm);
    }
    return t;
  }();
  return table;
}

// Band-limited resampler whose ratio may change at any output sample, so a new key
// bends the tone instead of cutting it. ratio = input frames consumed per output frame.
class VariableResampler {
 public:
  VariableResampler() : table_(kernelTable()) {
    in_.reserve(2 * 65536);
    setRatio(1.0);
    clear();
  }

  void setRatio(double ratio) {
    static_assert(kHalfZeros / kMinCutoff + 1 < kMaxReach);
    ratio_ = ratio;
    // Low-pass just under the lower Nyquist of the two rates: for a key up it keeps what
    // would fold back out, for a key down it removes the images.
    cutoff_ = kCutoffScale * std::clamp(1.0 / ratio, 1.0 / 8.0, 1.0);
    reach_ = static_cast<int>(std::ceil(kHalfZeros / cutoff_)) + 1;
  }

  void clear() {
    in_.assign(2 * kMaxReach, 0.0f);  // silence before the first sample
    pos_ = kMaxReach;
  }

  void put(const float* x, size_t frames) { in_.insert(in_.end(), x, x + 2 * frames); }

  // Input frames not yet passed by the read position.
  double pending() const { return std::max(0.0, frames() - pos_); }

  // Appends every output sample that has its full input support.
  void produce(std::vector<float>& out) {
    while (std::floor(pos_) + reach_ + 1 < frames()) {
      float lr[2];
      if (ratio_ == 1.0 && pos_ == std::floor(pos_)) {
        // Untransposed and on a sample: the kernel is a unit impulse.
        const size_t k = static_cast<size_t>(pos_);
        lr[0] = in_[2 * k];
        lr[1] = in_[2 * k + 1];
      } else {
        sample(lr);
      }
      out.push_back(lr[0]);
      out.push_back(lr[1]);
      pos_ += ratio_;
    }
    // Drop input no longer needed, keeping the longest possible support behind.
    const double keepFrom = std::floor(pos_) - kMaxReach;
    if (keepFrom > 16384) {
      const size_t drop = static_cast<size_t>(keepFrom);
      in_.erase(in_.begin(), in_.begin() + 2 * drop);
      pos_ -= double(drop);
    }
  }

  // End of input: silence after it lets the last samples through.
  void flushTail(std::vector<float>& out) {
    in_.insert(in_.end(), 2 * (kMaxReach + 2), 0.0f);
    produce(out);
  }

 private:
  static constexpr double kCutoffScale = 0.92;
  static constexpr double kMinCutoff = kCutoffScale / 8.0;
  // The widest kernel support (lowest cutoff), in input frames on each side.
  static constexpr int kMaxReach = static_cast<int>(kHalfZeros / kMinCutoff) + 3;

  double frames() const { return double(in_.size() / 2); }

  void sample(float* lr) const {
    const double c = cutoff_;
    const long centre = static_cast<long>(std::floor(pos_));
    double sumW = 0.0, l = 0.0, r = 0.0;
    for (long k = centre - reach_ + 1; k <= centre + reach_; ++k) {
      const double x = std::fabs(double(k) - pos_) * c * kTableRes;
      if (x >= kHalfZeros * kTableRes) continue;
      const size_t i = static_cast<size_t>(x);
      const double f = x - double(i);
      const double w = table_[i] + (table_[i + 1] - table_[i]) * f;
      sumW += w;
      l += w * in_[2 * k];
      r += w * in_[2 * k + 1];
    }
    // Normalising by the weight sum keeps the gain exactly 1 at every fractional phase.
    const double g = sumW != 0.0 ? 1.0 / sumW : 0.0;
    lr[0] = static_cast<float>(l * g);
    lr[1] = static_cast<float>(r * g);
  }

  const std::vector<float>& table_;
  std::vector<float> in_;
  double pos_ = 0.0;
  double ratio_ = 1.0;
  double cutoff_ = 1.0;
  int reach_ = kHalfZeros + 1;
};

// SoundTouch stretches time only (its own rate transposer stays at 1: switching it on
// the fly clicks, above all when the key crosses 0); the key change is a resampling
// after it. To transpose by p without changing the length, SoundTouch stretches by p
// and the resampler reads p frames per output frame.
class SoundTouchStretcher final : public Stretcher {
 public:
  SoundTouchStretcher() {
    st_.setSampleRate(kSampleRate);
    st_.setChannels(kChannels);
    // Full search for the best overlap position keeps tones steady.
    st_.setSetting(SETTING_USE_QUICKSEEK, 0);
    stOut_.resize(2 * 4096);
    out_.reserve(2 * 65536);
    applyPending();
  }

  void setTempoPercent(float pct) override {
    if (!std::isfinite(pct)) return;
    tempoPct_.store(std::clamp(pct, -95.0f, 5000.0f));
    dirty_.store(true);
  }

  void setPitchSemitones(float st) override {
    if (!std::isfinite(st)) return;
    pitchSt_.store(std::clamp(st, -60.0f, 60.0f));
    dirty_.store(true);
  }

  void put(const float* in, size_t frames) override {
    if (dirty_.exchange(false)) applyPending();
    if (!in || frames == 0) return;
    flushed_ = false;
    st_.putSamples(in, static_cast<unsigned>(frames));
    expectedOut_ += double(frames) / tempo_;
    pump();
  }

  size_t receive(float* out, size_t maxFrames) override {
    const size_t n = std::min(maxFrames, available());
    if (n == 0 || !out) return 0;
    std::copy(out_.begin() + 2 * outRead_, out_.begin() + 2 * (outRead_ + n), out);
    outRead_ += n;
    received_ += double(n);
    if (outRead_ == out_.size() / 2) {
      out_.clear();
      outRead_ = 0;
    }
    return n;
  }

  size_t available() const override {
    size_t n = out_.size() / 2 - outRead_;
    if (flushed_) {
      // The tails are padded with silence; never hand out more than the input lasts.
      const double left = std::max(0.0, std::round(expectedOut_ - received_));
      n = std::min(n, static_cast<size_t>(left));
    }
    return n;
  }

  void flush() override {
    st_.flush();
    pump();
    resampler_.flushTail(out_);
    flushed_ = true;
  }

  void clear() override {
    st_.clear();
    resampler_.clear();
    out_.clear();
    outRead_ = 0;
    expectedOut_ = 0.0;
    received_ = 0.0;
    flushed_ = false;
  }

  double rateRatio() const override { return 1.0 + double(tempoPct_.load()) / 100.0; }

  double bufferedInputFrames() const override {
    // Each SoundTouch output frame stands for stTempo_ source frames, each output frame
    // for tempo_ source frames.
    return double(st_.numUnprocessedSamples()) +
           (double(st_.numSamples()) + resampler_.pending()) * stTempo_ +
           double(out_.size() / 2 - outRead_) * tempo_;
  }

 private:
  void applyPending() {
    tempo_ = 1.0 + double(tempoPct_.load()) / 100.0;
    const double p = std::pow(2.0, double(pitchSt_.load()) / 12.0);
    stTempo_ = tempo_ / p;
    st_.setTempo(static_cast<float>(stTempo_));
    resampler_.setRatio(p);
  }

  void pump() {
    for (;;) {
      const unsigned got =
          st_.receiveSamples(stOut_.data(), static_cast<unsigned>(stOut_.size() / 2));
      if (got == 0) break;
      resampler_.put(stOut_.data(), got);
      resampler_.produce(out_);
    }
  }

  soundtouch::SoundTouch st_;
  VariableResampler resampler_;
  std::vector<float> stOut_;
  std::vector<float> out_;
  size_t outRead_ = 0;
  std::atomic<float> tempoPct_{0.0f};
  std::atomic<float> pitchSt_{0.0f};
  std::atomic<bool> dirty_{false};
  double tempo_ = 1.0;
  double stTempo_ = 1.0;
  double expectedOut_ = 0.0;
  double received_ = 0.0;
  bool flushed_ = false;
};

}  // namespace

std::unique_ptr<Stretcher> makeSoundTouchStretcher() {
  return std::make_unique<SoundTouchStretcher>();
}

}  // namespace quorvel::audio::dsp
