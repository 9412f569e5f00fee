#include "platform/audio/dsp/bpm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace quorvel::audio::dsp {
namespace {

constexpr size_t kFrame = 1024;  // 23 ms at 44.1 kHz
constexpr size_t kHop = 256;     // onset envelope at 172 values a second
constexpr double kRate = 44100.0;
constexpr double kEnvelopeRate = kRate / double(kHop);
constexpr int kCombTeeth = 4;               // beat periods summed per tempo: a bar of 4/4
constexpr double kPreferredBpm = 120.0;     // where listeners tap most often
constexpr double kPreferenceOctaves = 2.0;  // a wide preference: the beat strength decides
constexpr double kDefaultMin = 30.0, kDefaultMax = 240.0;

using Complex = std::complex<float>;

// In-place radix-2 FFT of kFrame points.
void fft(std::array<Complex, kFrame>& a, const std::array<Complex, kFrame / 2>& twiddle) {
  for (size_t i = 1, j = 0; i < kFrame; ++i) {
    size_t bit = kFrame >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= kFrame; len <<= 1) {
    const size_t step = kFrame / len;
    for (size_t i = 0; i < kFrame; i += len)
      for (size_t k = 0; k < len / 2; ++k) {
        const Complex u = a[i + k];
        const Complex v = a[i + k + len / 2] * twiddle[k * step];
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
  }
}

// The envelope's rises above its local mean (0.4 s either side), so that loud passages do
// not outweigh the beats in them.
std::vector<float> onsets(const std::vector<float>& envelope) {
  const size_t n = envelope.size();
  const size_t half = size_t(kEnvelopeRate * 0.4);
  std::vector<double> prefix(n + 1, 0.0);
  for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + envelope[i];
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t lo = i > half ? i - half : 0, hi = std::min(n, i + half + 1);
    const double mean = (prefix[hi] - prefix[lo]) / double(hi - lo);
    out[i] = std::max(0.0f, envelope[i] - float(mean));
  }
  return out;
}

// Autocorrelation of the onsets, each lag normalised by the pairs it sums.
std::vector<double> autocorrelation(const std::vector<float>& o, size_t maxLag) {
  std::vector<double> r(maxLag + 2, 0.0);
  for (size_t lag = 0; lag < r.size() && lag < o.size(); ++lag) {
    double sum = 0.0;
    for (size_t i = 0; i + lag < o.size(); ++i) sum += double(o[i]) * o[i + lag];
    r[lag] = sum / double(o.size() - lag);
  }
  return r;
}

class TempoScore {
 public:
  explicit TempoScore(std::vector<double> r) : r_(std::move(r)) {}
  // The comb's mean height at the period of `bpm` and its multiples, times the preference.
  double operator()(double bpm) const {
    const double period = 60.0 * kEnvelopeRate / bpm;
    double comb = 0.0;
    for (int k = 1; k <= kCombTeeth; ++k) comb += peakNear(k * period);
    const double octaves = std::log2(bpm / kPreferredBpm) / kPreferenceOctaves;
    return comb / kCombTeeth * std::exp(-0.5 * octaves * octaves);
  }

 private:
  double at(double lag) const {
    const size_t a = size_t(lag);
    if (a + 1 >= r_.size()) return 0.0;
    const double f = lag - double(a);
    return r_[a] * (1.0 - f) + r_[a + 1] * f;
  }
  // A played beat wanders a little: the highest point within 1.5 envelope steps.
  double peakNear(double lag) const {
    double best = 0.0;
    for (double d = -1.5; d <= 1.5; d += 0.25) best = std::max(best, at(lag + d));
    return best;
  }
  std::vector<double> r_;

 public:
  // The period of `bpm` made exact: each tooth's autocorrelation peak found to a fraction of
  // a step (a parabola through the highest lag and its neighbours), then the period that
  // fits all the peaks best.
  double refinedPeriod(double bpm) const {
    const double period = 60.0 * kEnvelopeRate / bpm;
    double num = 0.0, den = 0.0;
    for (int k = 1; k <= kCombTeeth; ++k) {
      const double want = k * period;
      size_t m = size_t(std::max(1.0, std::floor(want - 2.0)));
      for (size_t l = m; l <= size_t(want + 2.0) && l + 1 < r_.size(); ++l)
        if (r_[l] > r_[m]) m = l;
      if (m + 1 >= r_.size()) break;
      const double a = r_[m - 1], b = r_[m], c = r_[m + 1];
      const double curve = a - 2.0 * b + c;
      const double lag = double(m) + (curve < 0.0 ? 0.5 * (a - c) / curve : 0.0);
      num += k * lag;
      den += double(k) * k;
    }
    return den > 0.0 ? num / den : period;
  }
};

// The best-scoring tempo in [lo, hi] on a grid of `step`; 0 when no tempo scores.
double bestTempo(const TempoScore& score, double lo, double hi, double step) {
  double best = 0.0, bestScore = 0.0;
  for (double bpm = lo; bpm <= hi + 1e-9; bpm += step) {
    const double s = score(bpm);
    if (s > bestScore) {
      bestScore = s;
      best = bpm;
    }
  }
  return best;
}

}  // namespace

struct BpmDetector::Impl {
  std::array<float, kFrame> window{};
  std::array<Complex, kFrame / 2> twiddle{};
  std::vector<float> pending;  // mono samples not yet framed
  std::array<float, kFrame / 2 + 1> previous{};
  std::vector<float> envelope;  // spectral flux per hop
  std::array<Complex, kFrame> buf{};

  Impl() {
    for (size_t i = 0; i < kFrame; ++i)
      window[i] = float(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i) / kFrame));
    for (size_t k = 0; k < kFrame / 2; ++k)
      twiddle[k] = std::polar(1.0f, float(-2.0 * std::numbers::pi * double(k) / kFrame));
  }

  void frame(const float* mono) {
    for (size_t i = 0; i < kFrame; ++i) buf[i] = Complex(mono[i] * window[i], 0.0f);
    fft(buf, twiddle);
    // Rises of the log spectrum: onsets of any instrument, loud or soft.
    float flux = 0.0f;
    for (size_t k = 1; k <= kFrame / 2; ++k) {
      const float m = std::log1p(100.0f * std::abs(buf[k]));
      flux += std::max(0.0f, m - previous[k]);
      previous[k] = m;
    }
    envelope.push_back(flux);
  }
};

BpmDetector::BpmDetector() : impl_(std::make_unique<Impl>()) {}
BpmDetector::~BpmDetector() = default;

void BpmDetector::put(const float* s, size_t frames) {
  Impl& d = *impl_;
  for (size_t i = 0; i < frames; ++i) d.pending.push_back(0.5f * (s[2 * i] + s[2 * i + 1]));
  size_t used = 0;
  for (; used + kFrame <= d.pending.size(); used += kHop) d.frame(d.pending.data() + used);
  d.pending.erase(d.pending.begin(), d.pending.begin() + ptrdiff_t(used));
}

float BpmDetector::result(float minBpm, float maxBpm) {
  double lo = minBpm, hi = maxBpm;
  if (!(lo > 0.0) || !(hi > lo) || !std::isfinite(hi)) {
    lo = kDefaultMin;
    hi = kDefaultMax;
  }
  const std::vector<float> o = onsets(impl_->envelope);
  const size_t maxLag = size_t(kCombTeeth * 60.0 * kEnvelopeRate / lo) + 2;
  // Fewer than two beats at the slowest tempo: nothing to find.
  if (o.size() < size_t(2.0 * 60.0 * kEnvelopeRate / lo)) return 0.0f;
  const TempoScore score(autocorrelation(o, maxLag));
  const double coarse = bestTempo(score, lo, hi, 0.25);
  if (coarse == 0.0) return 0.0f;
  const double fine = 60.0 * kEnvelopeRate / score.refinedPeriod(coarse);
  return float(std::clamp(fine, lo, hi));
}

float foldBpm(float bpm, float minBpm, float maxBpm) {
  if (!(bpm > 0.0f) || !std::isfinite(bpm)) return 0.0f;
  if (!(minBpm > 0.0f) || !(maxBpm > minBpm) || !std::isfinite(maxBpm)) return bpm;
  while (bpm < minBpm) bpm *= 2.0f;
  while (bpm > maxBpm) bpm /= 2.0f;
  if (bpm >= minBpm) return bpm;
  // Range narrower than an octave and missed: take the nearer of bpm and 2*bpm.
  const float up = bpm * 2.0f;
  // For 90 in [100, 120], 100 / 90 = 1.11 is less than 180 / 120 = 1.5, so 90 is nearer and is
  // returned.
  return (minBpm / bpm < up / maxBpm) ? bpm : up;
}

float detectBpm(const float* s, size_t frames, float minBpm, float maxBpm) {
  if (!s || frames == 0) return 0.0f;
  BpmDetector d;
  d.put(s, frames);
  return d.result(minBpm, maxBpm);
}

}  // namespace quorvel::audio::dsp
