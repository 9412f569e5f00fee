#include "platform/audio/dsp/stretcher.h"

#include <SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace quorvel::audio::dsp {

Stretcher::~Stretcher() = default;

namespace {

class SoundTouchStretcher final : public Stretcher {
 public:
  SoundTouchStretcher() {
    st_.setSampleRate(kSampleRate);
    st_.setChannels(kChannels);
    // Full search for the best overlap position keeps tones steady; the anti-alias
    // filter keeps upward transposition clean.
    st_.setSetting(SETTING_USE_QUICKSEEK, 0);
    st_.setSetting(SETTING_USE_AA_FILTER, 1);
    st_.setSetting(SETTING_AA_FILTER_LENGTH, 64);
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
    expectedOut_ += double(frames) / appliedTempo_;
  }

  size_t receive(float* out, size_t maxFrames) override {
    const size_t n = std::min(maxFrames, available());
    if (n == 0 || !out) return 0;
    const size_t got = st_.receiveSamples(out, static_cast<unsigned>(n));
    received_ += double(got);
    return got;
  }

  size_t available() const override {
    size_t n = st_.numSamples();
    if (flushed_) {
      // flush pads with silence; never hand out more than the input's length in time.
      const double left = std::max(0.0, std::round(expectedOut_ - received_));
      n = std::min(n, static_cast<size_t>(left));
    }
    return n;
  }

  void flush() override {
    st_.flush();
    flushed_ = true;
  }

  void clear() override {
    st_.clear();
    expectedOut_ = 0.0;
    received_ = 0.0;
    flushed_ = false;
  }

  double rateRatio() const override { return 1.0 + double(tempoPct_.load()) / 100.0; }

  double bufferedInputFrames() const override {
    // Ready output took appliedTempo_ input frames per output frame.
    return double(st_.numUnprocessedSamples()) + double(st_.numSamples()) * appliedTempo_;
  }

 private:
  void applyPending() {
    const float tempo = tempoPct_.load();
    st_.setTempoChange(tempo);
    st_.setPitchSemiTones(pitchSt_.load());
    appliedTempo_ = 1.0 + double(tempo) / 100.0;
  }

  soundtouch::SoundTouch st_;
  std::atomic<float> tempoPct_{0.0f};
  std::atomic<float> pitchSt_{0.0f};
  std::atomic<bool> dirty_{false};
  double appliedTempo_ = 1.0;
  double expectedOut_ = 0.0;
  double received_ = 0.0;
  bool flushed_ = false;
};

}  // namespace

std::unique_ptr<Stretcher> makeSoundTouchStretcher() {
  return std::make_unique<SoundTouchStretcher>();
}

}  // namespace quorvel::audio::dsp
