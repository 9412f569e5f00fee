#include "score/pitch_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace quorvel::score {

namespace {

// The voice's pitch needs no more than this: the low-pass before the analysis keeps the
// fundamental and the first harmonics, and the difference function costs a quarter.
constexpr double kAnalysedRate = 11025;

std::vector<float> lowPass(int factor) {
  if (factor == 1) return {1.0f};
  const int n = 8 * factor + 1;
  const double cutoff = 0.45 / factor;  // of the input rate: 90 % of the analysed Nyquist
  std::vector<float> taps(static_cast<size_t>(n));
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double m = i - (n - 1) / 2.0;
    const double sinc =
        m == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * m) / (std::numbers::pi * m);
    const double hamming = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (n - 1));
    taps[size_t(i)] = float(sinc * hamming);
    sum += sinc * hamming;
  }
  for (float& t : taps) t = float(t / sum);
  return taps;
}

}  // namespace

double PitchEstimate::midi() const {
  return 69.0 + 12.0 * std::log2(double(hz) / 440.0);
}

PitchTracker::PitchTracker(const PitchTrackerOptions& options) : opt_(options) {
  factor_ = std::max(1, int(std::lround(opt_.sampleRate / kAnalysedRate)));
  rate_ = opt_.sampleRate / factor_;
  taps_ = lowPass(factor_);
  history_.assign(2 * taps_.size(), 0.0f);
  maxLag_ = size_t(std::ceil(rate_ / opt_.minHz));
  minLag_ = std::max<size_t>(2, size_t(std::floor(rate_ / opt_.maxHz)));
  // A window of the longest period: the shortest that still sees a whole low note.
  window_ = maxLag_;
  hop_ = std::max<size_t>(1, size_t(std::lround(opt_.hopSeconds * rate_)));
  frame_.assign(window_ + maxLag_ + 1, 0.0f);
  diff_.assign(maxLag_ + 2, 0.0f);
  raw_.assign(maxLag_ + 2, 0.0f);
}

void PitchTracker::reset() {
  std::fill(history_.begin(), history_.end(), 0.0f);
  histPos_ = 0;
  phase_ = 0;
  filled_ = 0;
  analysedStart_ = 0;
}

double PitchTracker::hopSeconds() const {
  return double(hop_) / rate_;
}

double PitchTracker::latencySeconds() const {
  const double filterDelay = (double(taps_.size()) - 1) / 2 / opt_.sampleRate;
  return double(frame_.size()) / 2 / rate_ + filterDelay;
}

void PitchTracker::push(const float* samples, size_t n, std::vector<PitchEstimate>& out) {
  const size_t taps = taps_.size();
  for (size_t i = 0; i < n; ++i) {
    history_[histPos_] = samples[i];
    history_[histPos_ + taps] = samples[i];
    histPos_ = histPos_ + 1 == taps ? 0 : histPos_ + 1;
    if (++phase_ < factor_) continue;
    phase_ = 0;
    const float* h = history_.data() + histPos_;
    float acc = 0;
    for (size_t k = 0; k < taps; ++k) acc += h[k] * taps_[k];
    decimated(acc, out);
  }
}

void PitchTracker::decimated(float x, std::vector<PitchEstimate>& out) {
  frame_[filled_++] = x;
  if (filled_ < frame_.size()) return;
  PitchEstimate e = analyse(frame_.data());
  // The window's centre, back through the decimation and its filter to input samples.
  const double centre = double(analysedStart_) + double(frame_.size()) / 2;
  const double input = centre * factor_ + (factor_ - 1) - (double(taps_.size()) - 1) / 2;
  e.time = input / opt_.sampleRate;
  out.push_back(e);
  std::memmove(frame_.data(), frame_.data() + hop_, (frame_.size() - hop_) * sizeof(float));
  filled_ -= hop_;
  analysedStart_ += static_cast<long long>(hop_);
}

PitchEstimate PitchTracker::analyse(const float* x) const {
  PitchEstimate e;
  double energy = 0;
  for (size_t j = 0; j < window_ + maxLag_; ++j) energy += double(x[j]) * x[j];
  const double rms = std::sqrt(energy / double(window_ + maxLag_));
  if (rms <= std::pow(10.0, opt_.silenceDb / 20.0)) return e;

  const size_t last = maxLag_ + 1;
  diff_[0] = 1.0f;
  raw_[0] = 0.0f;
  double running = 0;
  for (size_t tau = 1; tau <= last; ++tau) {
    float d = 0;
    const float* y = x + tau;
    for (size_t j = 0; j < window_; ++j) {
      const float v = x[j] - y[j];
      d += v * v;
    }
    running += d;
    raw_[tau] = d;
    diff_[tau] = running > 0 ? float(d * double(tau) / running) : 1.0f;
  }
  // The first dip under the threshold, followed down to its bottom: the shortest period
  // that fits, so the octave below (twice the period, an equally good fit) is not taken.
  size_t tau = 0;
  for (size_t t = minLag_; t <= maxLag_; ++t) {
    if (diff_[t] < opt_.threshold) {
      while (t + 1 <= maxLag_ && diff_[t + 1] < diff_[t]) ++t;
      tau = t;
      break;
    }
  }
  if (tau == 0) return e;
  // The period between lags from the raw difference, whose dip is the parabola's.
  const double a = raw_[tau - 1], b = raw_[tau], c = raw_[tau + 1];
  const double den = a - 2 * b + c;
  const double shift = den > 0 ? std::clamp((a - c) / (2 * den), -0.5, 0.5) : 0.0;
  e.hz = float(rate_ / (double(tau) + shift));
  e.confidence = std::clamp(1.0f - diff_[tau], 0.0f, 1.0f);
  return e;
}

std::vector<PitchEstimate> trackPitch(const float* samples, size_t n,
                                      const PitchTrackerOptions& options) {
  PitchTracker tracker(options);
  std::vector<PitchEstimate> out;
  out.reserve(size_t(double(n) / options.sampleRate / tracker.hopSeconds()) + 2);
  tracker.push(samples, n, out);
  return out;
}

}  // namespace quorvel::score
