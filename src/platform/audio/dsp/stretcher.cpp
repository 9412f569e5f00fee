#include "platform/audio/dsp/stretcher.h"

#include <SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/audio/dsp/resampler.h"

namespace quorvel::audio::dsp {

Stretcher::~Stretcher() = default;

namespace {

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
    // Its rate stays 1, where the anti-alias filter would only cost time.
    st_.setSetting(SETTING_USE_AA_FILTER, 0);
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
    resampler_.flushTail();
    drainResampler();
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
  double inputPerOutput() const override { return tempo_; }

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
      drainResampler();
    }
  }

  void drainResampler() {
    if (outRead_ > 0) {  // received frames go, so out_ stays as small as the reader keeps it
      out_.erase(out_.begin(), out_.begin() + 2 * outRead_);
      outRead_ = 0;
    }
    const size_t have = out_.size();
    out_.resize(have + 2 * resampler_.ready());
    const size_t n = resampler_.produce(out_.data() + have, (out_.size() - have) / 2);
    out_.resize(have + 2 * n);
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
