/*
 * Four stereo effects that process interleaved 44.1 kHz float frames in place: a peaking
 * equaliser, a compressor, a reverb and a volume control. setParams checks the values and leaves
 * them in a ParamSlot; process picks them up at the start of a block and works out its
 * coefficients or targets from them. Filter states, delay lines and smoothed gains live in Impl
 * without a lock, so reset and process must not run at the same time. Output gains move gradually,
 * since a jump would be heard as a click.
 */
#include "platform/audio/dsp/effects.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QUORVEL_HAVE_SSE_CSR 1
#endif

namespace quorvel::audio::dsp {

Effect::~Effect() = default;

namespace {

// The coefficients and times below assume this rate; audio at another rate would shift the
// frequencies and time constants.
constexpr double kFs = 44100.0;
constexpr int kRampFrames = 256;  // ~6 ms: long enough not to click, short enough to feel instant

bool finite(float v) {
  return std::isfinite(v);
}
bool inRange(float v, float lo, float hi) {
  return finite(v) && v >= lo && v <= hi;
}
double dbToLin(double db) {
  return std::pow(10.0, db / 20.0);
}
// -1 selects both channels; otherwise bit 0 is left and bit 1 right, so 1 is left, 2 right and 3
// both. 0 selects neither.
bool maskHas(int mask, int ch) {
  return mask == -1 || (mask > 0 && (mask & (1 << ch)) != 0);
}

// Feedback loops that decay into subnormal floats crawl on x86; flush them to zero while
// we run, and give the thread its own mode back afterwards.
class FlushDenormals {
 public:
  FlushDenormals() {
#ifdef QUORVEL_HAVE_SSE_CSR
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040);  // FTZ | DAZ
#endif
  }
  ~FlushDenormals() {
#ifdef QUORVEL_HAVE_SSE_CSR
    _mm_setcsr(saved_);
#endif
  }
  FlushDenormals(const FlushDenormals&) = delete;
  FlushDenormals& operator=(const FlushDenormals&) = delete;

 private:
  unsigned saved_ = 0;
};

// Parameters written by any thread, picked up by the audio thread without blocking.
template <class T>
class ParamSlot {
 public:
  explicit ParamSlot(const T& v) : desired_(v) {}
  void set(const T& v) {
    std::lock_guard lock(m_);
    desired_ = v;
    dirty_.store(true, std::memory_order_release);
  }
  T get() const {
    std::lock_guard lock(m_);
    return desired_;
  }
  template <class F>
  void modify(F&& f) {
    // Changes the waiting value in place, so two band edits made before the audio thread looks are
    // both kept.
    std::lock_guard lock(m_);
    f(desired_);
    dirty_.store(true, std::memory_order_release);
  }
  // Audio thread: copies the new value into `out` if one is waiting and the lock is free.
  bool fetch(T& out) {
    if (!dirty_.load(std::memory_order_acquire)) return false;
    // A writer holding the lock must not stall the audio: the fetch gives up, dirty_ stays set and
    // the next block tries again.
    std::unique_lock lock(m_, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    out = desired_;
    // Cleared while the lock is held, so a set that follows raises the flag again and is not lost.
    dirty_.store(false, std::memory_order_relaxed);
    return true;
  }

 private:
  mutable std::mutex m_;
  T desired_;
  // Starts raised, so the first fetch delivers the initial value.
  std::atomic<bool> dirty_{true};
};

}  // namespace

// ---------------------------------------------------------------- PeakEq

namespace {
struct Coeffs {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// RBJ audio-EQ-cookbook peaking filter.
Coeffs peakingCoeffs(const BASS_BFX_PEAKEQ& p) {
  // A is the square root of the linear gain: +12 dB gives about 2, and the filter reaches A * A,
  // about 4, at the centre. At 0 dB A is 1, numerator and denominator are equal and the band
  // changes nothing.
  const double A = std::pow(10.0, p.fGain / 40.0);
  const double w0 = 2.0 * std::numbers::pi * p.fCenter / kFs;
  const double sn = std::sin(w0);
  const double cs = std::cos(w0);
  double alpha;
  // A positive Q wins; with Q at 0 the bandwidth in octaves is used. sn is above 0 because
  // setParams keeps the centre between 0 and half the rate.
  if (p.fQ > 0.0f) {
    alpha = sn / (2.0 * p.fQ);
  } else {
    alpha = sn * std::sinh(std::numbers::ln2 / 2.0 * p.fBandwidth * w0 / sn);
  }
  const double a0 = 1.0 + alpha / A;
  Coeffs c;
  c.b0 = (1.0 + alpha * A) / a0;
  c.b1 = (-2.0 * cs) / a0;
  c.b2 = (1.0 - alpha * A) / a0;
  c.a1 = (-2.0 * cs) / a0;
  c.a2 = (1.0 - alpha / A) / a0;
  return c;
}

struct BandDesc {
  bool used = false;
  BASS_BFX_PEAKEQ p{};
};
using BandTable = std::array<BandDesc, PeakEq::kMaxBands>;
}  // namespace

// active tells a new band from a changed one when parameters arrive; cur is what the filter runs
// on and closes in on target while rampLeft counts down.
struct PeakEq::Impl {
  ParamSlot<BandTable> slot{BandTable{}};
  BandTable active{};
  std::array<Coeffs, kMaxBands> cur{};
  std::array<Coeffs, kMaxBands> target{};
  std::array<int, kMaxBands> rampLeft{};
  std::array<std::array<double, 4>, kMaxBands> state{};  // s1, s2 for left, then right
};

PeakEq::PeakEq() : impl_(new Impl) {}
PeakEq::~PeakEq() {
  delete impl_;
}

BASS_BFX_PEAKEQ PeakEq::defaults() {
  return {0, 1.0f, 0.0f, 1000.0f, 0.0f, BASS_BFX_CHANALL};
}

bool PeakEq::setParams(const BASS_BFX_PEAKEQ& p) {
  if (p.lBand < 0 || p.lBand >= kMaxBands) return false;
  if (!(finite(p.fCenter) && p.fCenter > 0.0f && p.fCenter < kFs / 2.0)) return false;
  if (!inRange(p.fGain, -15.0f, 15.0f)) return false;
  if (!finite(p.fQ) || p.fQ < 0.0f || p.fQ > 100.0f) return false;
  // The bandwidth range matters only here, where no Q is given and the filter is built from it.
  if (p.fQ == 0.0f && !inRange(p.fBandwidth, 0.01f, 10.0f)) return false;
  if (p.fQ > 0.0f && !(finite(p.fBandwidth))) return false;
  impl_->slot.modify([&](BandTable& t) { t[p.lBand] = {true, p}; });
  return true;
}

// lBand is read from p to pick the band. The answer is the value last set, which the audio thread
// may not have picked up yet.
bool PeakEq::getParams(BASS_BFX_PEAKEQ& p) const {
  if (p.lBand < 0 || p.lBand >= kMaxBands) return false;
  const BandTable t = impl_->slot.get();
  if (!t[p.lBand].used) return false;
  p = t[p.lBand].p;
  return true;
}

void PeakEq::reset() {
  // Called with the chain stopped (seek, restart), like process().
  for (auto& s : impl_->state) s.fill(0.0);
}

void PeakEq::process(float* x, size_t frames) {
  Impl& d = *impl_;
  BandTable fresh;
  if (d.slot.fetch(fresh)) {
    for (int b = 0; b < kMaxBands; ++b) {
      if (!fresh[b].used) continue;
      const Coeffs c = peakingCoeffs(fresh[b].p);
      if (!d.active[b].used) {
        d.cur[b] = c;  // a new band starts at its settings (it starts at 0 dB in practice)
        d.rampLeft[b] = 0;
      } else {
        // Bands already in use ramp again whenever any band changes; one whose settings are the
        // same just heads for the target it already had.
        d.rampLeft[b] = kRampFrames;
      }
      d.target[b] = c;
    }
    d.active = fresh;
  }
  FlushDenormals ftz;
  for (int b = 0; b < kMaxBands; ++b) {
    if (!d.active[b].used) continue;
    const int mask = d.active[b].p.lChannel;
    const bool doL = maskHas(mask, 0);
    const bool doR = maskHas(mask, 1);
    if (!doL && !doR) continue;
    Coeffs& c = d.cur[b];
    auto& s = d.state[b];
    for (size_t i = 0; i < frames; ++i) {
      if (d.rampLeft[b] > 0) {
        // Closing 1/rampLeft of the remaining gap each frame gives equal steps and lands on the
        // target: a gap of 8 with 4 frames left goes 6, 4, 2, 0. It is done once per frame, ahead
        // of both channels, so they share the same coefficients.
        const double k = 1.0 / d.rampLeft[b];
        const Coeffs& t = d.target[b];
        c.b0 += (t.b0 - c.b0) * k;
        c.b1 += (t.b1 - c.b1) * k;
        c.b2 += (t.b2 - c.b2) * k;
        c.a1 += (t.a1 - c.a1) * k;
        c.a2 += (t.a2 - c.a2) * k;
        --d.rampLeft[b];
      }
      for (int ch = 0; ch < 2; ++ch) {
        if (ch == 0 ? !doL : !doR) continue;
        float& v = x[2 * i + ch];
        double& s1 = s[2 * ch];
        double& s2 = s[2 * ch + 1];
        const double in = std::isfinite(v) ? v : 0.0;  // one bad sample must not poison the state
        const double y = c.b0 * in + s1;
        // s1 has to be updated before s2, because it takes the old s2.
        s1 = c.b1 * in - c.a1 * y + s2;
        s2 = c.b2 * in - c.a2 * y;
        v = static_cast<float>(y);
      }
    }
    // Tiny leftovers are set to exact zero once per block, which also covers builds without the
    // SSE flush.
    for (double& v : s)
      if (std::fabs(v) < 1e-30) v = 0.0;
  }
}

// ---------------------------------------------------------------- Compressor2

struct Compressor2::Impl {
  ParamSlot<BASS_BFX_COMPRESSOR2> slot{Compressor2::defaults()};
  BASS_BFX_COMPRESSOR2 active = Compressor2::defaults();
  double env = 0.0;       // peak envelope (linear)
  double grDb = 0.0;      // smoothed gain reduction (dB, >= 0)
  double makeupDb = 0.0;  // smoothed output gain
  bool first = true;
  double attCoef = 0.0, relCoef = 0.0, envRelCoef = 0.0, makeupCoef = 0.0;

  void derive() {
    // Each coefficient is the share of the distance still left after one sample; after the set
    // time about 37% remains. setParams keeps both times above 0, so the division holds.
    attCoef = std::exp(-1.0 / (active.fAttack * 0.001 * kFs));
    relCoef = std::exp(-1.0 / (active.fRelease * 0.001 * kFs));
    // The detector only bridges the gaps between waveform peaks; the release proper is
    // the smoothing of the gain reduction.
    envRelCoef = std::exp(-1.0 / (std::min(10.0, double(active.fRelease)) * 0.001 * kFs));
    makeupCoef = std::exp(-1.0 / (0.005 * kFs));
  }
};

Compressor2::Compressor2() : impl_(new Impl) {
  impl_->derive();
}
Compressor2::~Compressor2() {
  delete impl_;
}

BASS_BFX_COMPRESSOR2 Compressor2::defaults() {
  return {5.0f, -15.0f, 3.0f, 20.0f, 200.0f, BASS_BFX_CHANALL};
}

bool Compressor2::setParams(const BASS_BFX_COMPRESSOR2& p) {
  // A ratio of at least 1 keeps the gain reduction from going negative.
  if (!inRange(p.fGain, -60.0f, 60.0f) || !inRange(p.fThreshold, -60.0f, 0.0f) ||
      !inRange(p.fRatio, 1.0f, 100.0f) || !inRange(p.fAttack, 0.01f, 1000.0f) ||
      !inRange(p.fRelease, 0.01f, 5000.0f))
    return false;
  impl_->slot.set(p);
  return true;
}

bool Compressor2::getParams(BASS_BFX_COMPRESSOR2& p) const {
  p = impl_->slot.get();
  return true;
}

BASS_BFX_COMPRESSOR2 Compressor2::params() const {
  return impl_->slot.get();
}

void Compressor2::reset() {
  // The smoothed output gain stays as it is, so playback after a seek does not glide to it again.
  impl_->env = 0.0;
  impl_->grDb = 0.0;
}

void Compressor2::process(float* x, size_t frames) {
  Impl& d = *impl_;
  if (d.slot.fetch(d.active)) d.derive();
  if (d.first) {
    d.makeupDb = d.active.fGain;
    d.first = false;
  }
  const int mask = d.active.lChannel;
  const bool doL = maskHas(mask, 0);
  const bool doR = maskHas(mask, 1);
  if (!doL && !doR) return;
  const double thr = d.active.fThreshold;
  const double slope = 1.0 - 1.0 / d.active.fRatio;
  const double makeupTarget = d.active.fGain;
  FlushDenormals ftz;
  for (size_t i = 0; i < frames; ++i) {
    float& l = x[2 * i];
    float& r = x[2 * i + 1];
    // One peak is taken over the selected channels and one gain applied to them, which keeps the
    // left-right balance.
    double peak = 0.0;
    if (doL && std::isfinite(l)) peak = std::max(peak, double(std::fabs(l)));
    if (doR && std::isfinite(r)) peak = std::max(peak, double(std::fabs(r)));
    // Peak envelope: instant rise, short fall, so a steady tone reads close to its peak.
    d.env = std::max(peak, d.env * d.envRelCoef);
    const double levelDb = d.env > 1e-9 ? 20.0 * std::log10(d.env) : -180.0;
    // With the default threshold of -15 dB and ratio 3, a level of -3 dB is 12 dB over, the slope
    // is 2/3 and 8 dB are taken off, leaving 4 over.
    const double want = levelDb > thr ? (levelDb - thr) * slope : 0.0;
    // When more reduction is wanted than is applied the attack time rules, otherwise the release
    // time.
    const double coef = want > d.grDb ? d.attCoef : d.relCoef;
    d.grDb = want + coef * (d.grDb - want);
    d.makeupDb = makeupTarget + d.makeupCoef * (d.makeupDb - makeupTarget);
    const float g = static_cast<float>(dbToLin(d.makeupDb - d.grDb));
    if (doL) l *= g;
    if (doR) r *= g;
  }
}

// ---------------------------------------------------------------- Reverb

namespace {
constexpr int kLines = 8;
// Mutually prime lengths, 32..63 ms: dense echoes without a common period.
constexpr std::array<int, kLines> kLineLen = {1427, 1601, 1867, 2053, 2251, 2399, 2617, 2797};
// Input diffusers per channel (Schroeder allpasses), different left and right.
constexpr std::array<std::array<int, 4>, 2> kDiffLen = {
    {{142, 107, 379, 277}, {151, 113, 353, 293}}};
constexpr double kDiffGain = 0.6;
// Output taps: two orthogonal sign patterns give decorrelated left and right.
constexpr std::array<double, kLines> kTapL = {1, 1, -1, -1, 1, 1, -1, -1};
constexpr std::array<double, kLines> kTapR = {1, -1, 1, -1, -1, 1, -1, 1};
// Crossover of the high-frequency damping (first-order shelf in each loop).
constexpr double kDampCrossoverHz = 3500.0;

struct DelayLine {
  std::vector<float> buf;
  size_t pos = 0;
  explicit DelayLine(size_t n) : buf(n, 0.0f) {}
  // Called before write, it gives the sample stored buf.size() writes ago, which write then
  // overwrites.
  float read() const { return buf[pos]; }
  void write(float v) {
    buf[pos] = v;
    if (++pos == buf.size()) pos = 0;
  }
  void clear() {
    std::fill(buf.begin(), buf.end(), 0.0f);
    pos = 0;
  }
};

struct Allpass {
  DelayLine d;
  explicit Allpass(size_t n) : d(n) {}
  // Feeds back and forward by the same gain, so it smears the sound in time while leaving the
  // level of each frequency alone.
  float process(float x) {
    const float z = d.read();
    const float w = static_cast<float>(x + kDiffGain * z);
    d.write(w);
    return static_cast<float>(z - kDiffGain * w);
  }
};

struct Shelf {
  double b0 = 1, b1 = 0, a1 = 0, z = 0;
  float process(float x) {
    const double y = b0 * x + z;
    z = b1 * x - a1 * y;
    return static_cast<float>(y);
  }
};
}  // namespace

struct Reverb::Impl {
  ParamSlot<BASS_DX8_REVERB> slot{Reverb::defaults()};
  BASS_DX8_REVERB active = Reverb::defaults();
  std::vector<DelayLine> lines;
  std::vector<Allpass> diff[2];
  std::array<Shelf, kLines> damp{};
  double inGain = 1.0, mixGain = 1.0, norm = 1.0;
  double inGainCur = 1.0, mixGainCur = 1.0;
  bool first = true;

  Impl() {
    for (int n : kLineLen) lines.emplace_back(n);
    for (int ch = 0; ch < 2; ++ch)
      for (int n : kDiffLen[ch]) diff[ch].emplace_back(n);
    derive();
  }

  void derive() {
    inGain = dbToLin(active.fInGain);
    mixGain = dbToLin(active.fReverbMix);
    const double T = active.fReverbTime * 0.001;  // seconds to -60 dB
    const double ratio = active.fHighFreqRTRatio;
    const double K = 1.0 / std::tan(std::numbers::pi * kDampCrossoverHz / kFs);
    double energy = 0.0;
    for (int i = 0; i < kLines; ++i) {
      const double len = kLineLen[i];
      // Gain per trip, set so that 60 dB are gone after T: at the default 1 s the 1427-frame line
      // keeps about 0.80 and the 2797-frame line about 0.65, which makes the lines fade at the
      // same pace.
      const double gdc = std::pow(10.0, -3.0 * len / (T * kFs));
      // Extra loss for high frequencies, which then fade in T * ratio: with ratio 0.5 r equals
      // gdc, so a trip keeping 0.80 of the lows keeps 0.64 of the highs.
      const double r = std::pow(10.0, -3.0 * len * (1.0 / ratio - 1.0) / (T * kFs));
      // Bilinear transform of g (r s + 1) / (s + 1), crossover prewarped.
      damp[i].b0 = gdc * (r * K + 1.0) / (K + 1.0);
      damp[i].b1 = gdc * (1.0 - r * K) / (K + 1.0);
      damp[i].a1 = (1.0 - K) / (K + 1.0);
      // Adds the energy of an impulse summed over its trips round this loop, the geometric series
      // of gdc * gdc.
      energy += 1.0 / std::max(1e-9, 1.0 - gdc * gdc);
    }
    // Keep the wet level of a sustained sound about the same whatever the decay time.
    norm = 0.7 / std::sqrt(energy);
  }

  void clear() {
    for (auto& l : lines) l.clear();
    for (auto& ch : diff)
      for (auto& a : ch) a.d.clear();
    for (auto& s : damp) s.z = 0.0;
  }
};

Reverb::Reverb() : impl_(new Impl) {}
Reverb::~Reverb() {
  delete impl_;
}

BASS_DX8_REVERB Reverb::defaults() {
  return {0.0f, 0.0f, 1000.0f, 0.001f};
}

bool Reverb::setParams(const BASS_DX8_REVERB& p) {
  // Time and ratio must stay above 0, because derive divides by both; a ratio below 1 makes the
  // highs fade sooner than the lows.
  if (!inRange(p.fInGain, -96.0f, 0.0f) || !inRange(p.fReverbMix, -96.0f, 0.0f) ||
      !inRange(p.fReverbTime, 0.001f, 3000.0f) || !inRange(p.fHighFreqRTRatio, 0.001f, 0.999f))
    return false;
  impl_->slot.set(p);
  return true;
}

bool Reverb::getParams(BASS_DX8_REVERB& p) const {
  p = impl_->slot.get();
  return true;
}

BASS_DX8_REVERB Reverb::params() const {
  return impl_->slot.get();
}

void Reverb::reset() {
  impl_->clear();
}

void Reverb::process(float* x, size_t frames) {
  Impl& d = *impl_;
  if (d.slot.fetch(d.active)) d.derive();
  if (d.first) {
    d.inGainCur = d.inGain;
    d.mixGainCur = d.mixGain;
    d.first = false;
  }
  const double smooth = std::exp(-1.0 / (0.005 * kFs));
  FlushDenormals ftz;
  std::array<float, kLines> y;
  for (size_t i = 0; i < frames; ++i) {
    d.inGainCur = d.inGain + smooth * (d.inGainCur - d.inGain);
    d.mixGainCur = d.mixGain + smooth * (d.mixGainCur - d.mixGain);
    float in[2];
    for (int ch = 0; ch < 2; ++ch) {
      const float v = x[2 * i + ch];
      // A non-finite sample becomes 0 here, since once in the delay lines it would keep
      // circulating.
      in[ch] = std::isfinite(v) ? static_cast<float>(v * d.inGainCur) : 0.0f;
    }
    float fed[2];
    for (int ch = 0; ch < 2; ++ch) {
      float v = static_cast<float>(in[ch] * d.norm);
      for (auto& a : d.diff[ch]) v = a.process(v);
      fed[ch] = v;
    }
    // The lines are all read before any is written, because the mix below feeds each line from all
    // eight.
    for (int k = 0; k < kLines; ++k) y[k] = d.damp[k].process(d.lines[k].read());
    double wl = 0.0, wr = 0.0;
    for (int k = 0; k < kLines; ++k) {
      wl += kTapL[k] * y[k];
      wr += kTapR[k] * y[k];
    }
    // Fast Walsh-Hadamard transform: an orthogonal (lossless) mix of all lines.
    for (int h = 1; h < kLines; h <<= 1)
      for (int a = 0; a < kLines; a += 2 * h)
        for (int b = a; b < a + h; ++b) {
          const float u = y[b], v = y[b + h];
          y[b] = u + v;
          y[b + h] = u - v;
        }
    constexpr float kHad = 0.35355339f;  // 1/sqrt(8)
    // Without kHad the transform would multiply the energy by 8 on each trip and the loops would
    // grow instead of decaying. The left input enters the even lines, the right the odd ones.
    for (int k = 0; k < kLines; ++k) d.lines[k].write(y[k] * kHad + fed[k & 1]);
    // in already carries the input gain, so fInGain lowers the dry sound as well as what feeds the
    // reverb.
    x[2 * i] = static_cast<float>(in[0] + wl * d.mixGainCur);
    x[2 * i + 1] = static_cast<float>(in[1] + wr * d.mixGainCur);
  }
}

// ---------------------------------------------------------------- VolumeFx

namespace {
struct VolumeState {
  float global = 1.0f;
  std::array<float, 2> chan{1.0f, 1.0f};
};
}  // namespace

struct VolumeFx::Impl {
  ParamSlot<VolumeState> slot{VolumeState{}};
  VolumeState active{};
  std::array<double, 2> cur{1.0, 1.0};
};

VolumeFx::VolumeFx() : impl_(new Impl) {}
VolumeFx::~VolumeFx() {
  delete impl_;
}

BASS_BFX_VOLUME VolumeFx::defaults() {
  return {0, 1.0f};
}

bool VolumeFx::setParams(const BASS_BFX_VOLUME& p) {
  if (!finite(p.fVolume) || p.fVolume < 0.0f) return false;
  if (p.lChannel < -1) return false;
  impl_->slot.modify([&](VolumeState& s) {
    // Channel 0 is the global volume, not a mask; other values are masks, with -1 for both sides.
    // process multiplies the global and channel volumes, and values above 1 amplify.
    if (p.lChannel == 0) {
      s.global = p.fVolume;
    } else {
      for (int ch = 0; ch < 2; ++ch)
        if (maskHas(p.lChannel, ch)) s.chan[ch] = p.fVolume;
    }
  });
  return true;
}

bool VolumeFx::getParams(BASS_BFX_VOLUME& p) const {
  const VolumeState s = impl_->slot.get();
  if (p.lChannel == 0) {
    p.fVolume = s.global;
    return true;
  }
  // A mask covering both channels answers with the left one's volume.
  for (int ch = 0; ch < 2; ++ch)
    if (maskHas(p.lChannel, ch)) {
      p.fVolume = s.chan[ch];
      return true;
    }
  return false;
}

BASS_BFX_VOLUME VolumeFx::params() const {
  return {0, impl_->slot.get().global};
}

void VolumeFx::process(float* x, size_t frames) {
  Impl& d = *impl_;
  d.slot.fetch(d.active);
  for (int ch = 0; ch < 2; ++ch) {
    const double target = double(d.active.global) * d.active.chan[ch];
    double g = d.cur[ch];
    // An exact comparison works because a finished ramp stores target itself in cur.
    if (g == target) {
      const float gf = static_cast<float>(g);
      if (gf != 1.0f)
        for (size_t i = 0; i < frames; ++i) x[2 * i + ch] *= gf;
      continue;
    }
    // Linear ramp to the new volume over the first frames of the block.
    const size_t n = std::min<size_t>(frames, kRampFrames);
    // An empty block leaves cur alone, so the ramp is still due in the next one, and the division
    // below never sees 0.
    if (n == 0) continue;
    const double step = (target - g) / double(n);
    for (size_t i = 0; i < frames; ++i) {
      if (i < n) g += step;
      // From the last ramp frame on target is used instead of the summed g, so rounding leaves no
      // step. A block of 64 frames ramps in 64, not 256.
      x[2 * i + ch] = static_cast<float>(x[2 * i + ch] * (i + 1 < n ? g : target));
    }
    d.cur[ch] = target;
  }
}

}  // namespace quorvel::audio::dsp
