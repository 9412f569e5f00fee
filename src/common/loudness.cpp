/*
 * Feeds stereo blocks to one libebur128 state and turns what it has gathered into decibel figures;
 * measureLoudness does the same for a single buffer with a temporary meter.
 */
#include "common/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {
namespace {

double toDb(double amplitude) {
  return amplitude > 0 ? 20 * std::log10(amplitude) : -std::numeric_limits<double>::infinity();
}

}  // namespace

struct LoudnessMeter::State {
  // ebur128_init returns null when it fails, so add and result test s first: such a meter takes no
  // audio and reports -inf throughout.
  explicit State(unsigned rate)
      : s(ebur128_init(2, rate,
                       EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK)) {}
  ~State() {
    if (s) ebur128_destroy(&s);
  }
  ebur128_state* s;
};

LoudnessMeter::LoudnessMeter(unsigned rate) : st_(std::make_unique<State>(rate)) {}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* stereo, size_t frames) {
  if (st_->s && frames > 0) ebur128_add_frames_float(st_->s, stereo, frames);
}

Loudness LoudnessMeter::result() const {
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  Loudness r{kNone, kNone, kNone};
  if (!st_->s) return r;
  double lufs = 0;
  // Silence comes back as -inf, which isfinite turns away, so the field keeps kNone.
  if (ebur128_loudness_global(st_->s, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
    r.integratedLufs = lufs;
  double tp = 0, sp = 0;
  for (unsigned ch = 0; ch < 2; ++ch) {
    double v = 0;
    // The louder channel counts: peaks of 0.5 and 0.25 give 0.5, about -6 dB.
    if (ebur128_true_peak(st_->s, ch, &v) == EBUR128_SUCCESS) tp = std::max(tp, v);
    if (ebur128_sample_peak(st_->s, ch, &v) == EBUR128_SUCCESS) sp = std::max(sp, v);
  }
  r.truePeakDb = toDb(tp);
  r.samplePeakDb = toDb(sp);
  return r;
}

Loudness measureLoudness(const float* stereo, size_t frames, unsigned rate) {
  LoudnessMeter m(rate);
  m.add(stereo, frames);
  return m.result();
}

}  // namespace quorvel
