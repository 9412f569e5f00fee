#include "platform/audio/dsp/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace quorvel::audio::dsp {

namespace {

// Windowed-sinc kernel, tabulated once: sinc(x) * Kaiser(x / kHalfZeros), x in [0, kHalfZeros].
constexpr int kHalfZeros = 16;
constexpr int kKernelRes = 512;

// Low-pass just under the lower Nyquist of the two rates: for a key up it keeps what
// would fold back out, for a key down it removes the images.
constexpr double kCutoffScale = 0.92;
constexpr double kMinCutoff = kCutoffScale / 8.0;

// Fractional positions tabulated; weights in between are interpolated linearly, which
// stays some 80 dB under the signal at every cutoff.
constexpr int kPhaseBits = 7;
constexpr size_t kPhases = size_t(1) << kPhaseBits;
// Bits of the fraction below the phase: the weight between two rows.
constexpr uint32_t kBetweenMask = (uint32_t(1) << (32 - kPhaseBits)) - 1;
// Taps are summed in groups of this many independent lanes, so they map onto vector
// registers without reassociating a single sum.
constexpr int kLanes = 8;

// Taps on each side: those within kHalfZeros / cutoff of a position p lie in
// [p - reach + 1, p + reach] whatever its fraction. ceil(), usable in constant expressions.
constexpr int reachFor(double cutoff) {
  const double r = kHalfZeros / cutoff;
  const int i = static_cast<int>(r);
  return double(i) < r ? i + 1 : i;
}
constexpr int roundUpLanes(int n) {
  return (n + kLanes - 1) / kLanes * kLanes;
}
// The widest support (lowest cutoff): history kept behind the read position.
constexpr size_t kMaxReach = size_t(reachFor(kMinCutoff)) + 1;
constexpr size_t kMaxTaps = size_t(roundUpLanes(2 * reachFor(kMinCutoff)));
constexpr uint64_t kOne = uint64_t(1) << 32;  // one frame in fixed point
constexpr size_t kCapacity = 2 * VariableResampler::kMaxPut + 4 * kMaxTaps;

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
    std::vector<float> t(kHalfZeros * kKernelRes + 2, 0.0f);
    const double norm = besselI0(beta);
    for (int i = 0; i <= kHalfZeros * kKernelRes; ++i) {
      const double x = double(i) / kKernelRes;
      const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      const double r = x / kHalfZeros;
      t[i] =
          static_cast<float>(sinc * besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm);
    }
    return t;
  }();
  return table;
}

double kernel(const std::vector<float>& table, double x) {
  x = std::fabs(x) * kKernelRes;
  if (x >= kHalfZeros * kKernelRes) return 0.0;
  const size_t i = static_cast<size_t>(x);
  return table[i] + (table[i + 1] - table[i]) * (x - double(i));
}

struct Block {
  const float* coef;
  const float* slope;
  const float* left;
  const float* right;
  size_t back;  // taps before the whole part of the read position
  size_t taps;
  size_t limit;  // read positions must stay below
  size_t ipos;
  uint32_t frac;
  uint64_t step;
};

using V8 = float __attribute__((vector_size(32)));
static_assert(kLanes == 8);

// Unaligned load, kept a macro: a function returning a V8 would change the baseline ABI.
#define QUORVEL_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(V8))

// The per-sample loop, built for AVX2/FMA beside the baseline and picked at load time.
// Not under ThreadSanitizer: gcc instruments the ifunc resolver, which then runs before
// the sanitizer is set up.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
size_t
runBlock(Block& blk, float* out, size_t maxFrames) {
  const Block b = blk;  // locals: `out` may not alias them
  // Whole and fractional position in one fixed-point word: the step from one output
  // sample to the next is then a single integer add.
  uint64_t pos = (uint64_t(b.ipos) << 32) | b.frac;
  const uint64_t end = uint64_t(b.limit) << 32;
  size_t n = 0;
  for (; n < maxFrames && pos < end; ++n, pos += b.step) {
    const size_t ipos = size_t(pos >> 32);
    const size_t q = size_t(pos >> (32 - kPhaseBits)) & (kPhases - 1);
    const float f = float(uint32_t(pos) & kBetweenMask) * (1.0f / float(kBetweenMask + 1));
    const float* c = b.coef + q * b.taps;
    const float* s = b.slope + q * b.taps;
    const float* l = b.left + (ipos - b.back);
    const float* r = b.right + (ipos - b.back);
    V8 al = {}, ar = {};
    for (size_t j = 0; j < b.taps; j += kLanes) {
      V8 cv, sv, lv, rv;
      QUORVEL_LOAD8(cv, c + j);
      QUORVEL_LOAD8(sv, s + j);
      QUORVEL_LOAD8(lv, l + j);
      QUORVEL_LOAD8(rv, r + j);
      const V8 w = cv + f * sv;
      al += w * lv;
      ar += w * rv;
    }
    // Lanes of both sums folded together: left ends in lane 0, right in lane 4.
    V8 v = __builtin_shufflevector(al, ar, 0, 1, 2, 3, 8, 9, 10, 11) +
           __builtin_shufflevector(al, ar, 4, 5, 6, 7, 12, 13, 14, 15);
    v += __builtin_shufflevector(v, v, 2, 3, 0, 1, 6, 7, 4, 5);
    v += __builtin_shufflevector(v, v, 1, 0, 3, 2, 5, 4, 7, 6);
    out[2 * n] = v[0];
    out[2 * n + 1] = v[4];
  }
  blk.ipos = size_t(pos >> 32);
  blk.frac = uint32_t(pos);
  return n;
}

}  // namespace

VariableResampler::VariableResampler()
    : coef_((kPhases + 1) * kMaxTaps, 0.0f),
      slope_(kPhases * kMaxTaps, 0.0f),
      inL_(kCapacity, 0.0f),
      inR_(kCapacity, 0.0f) {
  (void)kernelTable();
  setRatio(1.0);
  clear();
}

void VariableResampler::setRatio(double ratio) {
  static_assert(kMaxReach + kMaxTaps + VariableResampler::kMaxPut < kCapacity);
  if (!(ratio > 0.0) || !std::isfinite(ratio)) return;
  ratio_ = ratio;
  step_ = static_cast<uint64_t>(std::llround(std::ldexp(ratio, 32)));
  const double cutoff = kCutoffScale * std::clamp(1.0 / ratio, 1.0 / 8.0, 1.0);
  if (cutoff != cutoff_) buildTable(cutoff);
}

void VariableResampler::buildTable(double cutoff) {
  const auto& table = kernelTable();
  cutoff_ = cutoff;
  reach_ = reachFor(cutoff);
  taps_ = roundUpLanes(2 * reach_);
  const size_t taps = static_cast<size_t>(taps_);
  // Row q is for the fractional position q / kPhases; tap j sits at j - reach + 1 frames
  // from the whole part of the read position.
  for (size_t q = 0; q <= kPhases; ++q) {
    float* row = coef_.data() + q * taps;
    const double frac = double(q) / kPhases;
    double sum = 0.0;
    for (int j = 0; j < taps_; ++j) {
      const double w = kernel(table, (double(j - reach_ + 1) - frac) * cutoff);
      row[j] = static_cast<float>(w);
      sum += w;
    }
    // A row summing to 1 keeps the gain exactly 1 at every phase, and so does any
    // interpolation between two rows.
    const double g = sum != 0.0 ? 1.0 / sum : 0.0;
    for (int j = 0; j < taps_; ++j) row[j] = static_cast<float>(row[j] * g);
  }
  for (size_t q = 0; q < kPhases; ++q)
    for (size_t j = 0; j < taps; ++j)
      slope_[q * taps + j] = coef_[(q + 1) * taps + j] - coef_[q * taps + j];
}

void VariableResampler::clear() {
  std::fill_n(inL_.begin(), kMaxReach, 0.0f);  // silence before the first sample
  std::fill_n(inR_.begin(), kMaxReach, 0.0f);
  n_ = kMaxReach;
  ipos_ = kMaxReach;
  frac_ = 0;
}

void VariableResampler::compact() {
  // Keep the longest possible support behind the read position.
  if (ipos_ <= kMaxReach) return;
  const size_t drop = std::min(ipos_ - kMaxReach, n_);
  const size_t keep = n_ - drop;
  std::memmove(inL_.data(), inL_.data() + drop, keep * sizeof(float));
  std::memmove(inR_.data(), inR_.data() + drop, keep * sizeof(float));
  n_ = keep;
  ipos_ -= drop;
}

void VariableResampler::put(const float* in, size_t frames) {
  frames = std::min(frames, kMaxPut);
  if (n_ + frames + kMaxReach + kMaxTaps > kCapacity) compact();
  // Without a produce() since the last put there may be no room: the excess is dropped.
  frames = std::min(frames, kCapacity - std::min(kCapacity, n_ + kMaxReach + kMaxTaps));
  float* l = inL_.data() + n_;
  float* r = inR_.data() + n_;
  for (size_t i = 0; i < frames; ++i) {
    l[i] = in[2 * i];
    r[i] = in[2 * i + 1];
  }
  n_ += frames;
}

double VariableResampler::pending() const {
  return std::max(0.0, double(n_) - position());
}

size_t VariableResampler::ready() const {
  // The taps of read position p run from p - reach + 1 to p - reach + taps.
  const size_t ahead = size_t(taps_ - reach_);
  if (n_ <= ahead) return 0;
  const double room = double(n_ - ahead) - position();
  return room > 0.0 ? static_cast<size_t>(std::ceil(room / ratio_)) + 1 : 0;
}

size_t VariableResampler::produce(float* out, size_t maxFrames) {
  const size_t ahead = size_t(taps_ - reach_);
  if (n_ <= ahead || maxFrames == 0) return 0;
  const size_t limit = n_ - ahead;
  if (step_ == kOne && frac_ == 0) {
    // Untransposed and on a sample: the kernel is a unit impulse.
    const size_t n = ipos_ < limit ? std::min(maxFrames, limit - ipos_) : 0;
    for (size_t i = 0; i < n; ++i) {
      out[2 * i] = inL_[ipos_ + i];
      out[2 * i + 1] = inR_[ipos_ + i];
    }
    ipos_ += n;
    return n;
  }
  Block b{coef_.data(),  slope_.data(), inL_.data(), inR_.data(), size_t(reach_ - 1),
          size_t(taps_), limit,         ipos_,       frac_,       step_};
  const size_t n = runBlock(b, out, maxFrames);
  ipos_ = b.ipos;
  frac_ = b.frac;
  return n;
}

void VariableResampler::flushTail() {
  if (n_ + kMaxReach + kMaxTaps > kCapacity) compact();
  const size_t add = std::min(kMaxReach + kMaxTaps, kCapacity - n_);
  std::fill_n(inL_.begin() + n_, add, 0.0f);
  std::fill_n(inR_.begin() + n_, add, 0.0f);
  n_ += add;
}

}  // namespace quorvel::audio::dsp
