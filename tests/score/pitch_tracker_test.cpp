/*
 * Checks a pitch tracker against synthesised voices whose notes are known, and against silence and
 * noise that have none. Whole recordings go through trackPitch in one call; the block test feeds
 * the same samples piecemeal to a PitchTracker and demands identical estimates. That ties live
 * input to the results the other tests establish for whole buffers.
 */
#include "score/pitch_tracker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "voice_synth.h"

namespace quorvel::score {
namespace {

using testing::renderVoice;
using testing::Timbre;
using testing::ToneNote;

// Only the sample rate is set; the other options keep their defaults, so a default PitchTracker
// can be compared with this at 44100.
std::vector<PitchEstimate> track(const std::vector<float>& x, double rate) {
  PitchTrackerOptions o;
  o.sampleRate = rate;
  return trackPitch(x.data(), x.size(), o);
}

struct ToneCase {
  double midi;
  Timbre timbre;
  double rate;
};

class SteadyTone : public ::testing::TestWithParam<ToneCase> {};

// Every estimate of a held note, from 55 Hz-range basses to sopranos, on the right
// semitone; a plain sine within a few cents.
TEST_P(SteadyTone, FindsTheNoteAllAlongIt) {
  const ToneCase c = GetParam();
  const auto est = track(renderVoice({{0, 2, c.midi}}, 2, c.rate, c.timbre), c.rate);
  int inside = 0, right = 0;
  double worstCents = 0;
  for (const PitchEstimate& e : est) {
    if (e.time < 0.05 || e.time > 1.95) continue;
    ++inside;
    // An unvoiced estimate is already counted in inside, so a single dropout leaves right short
    // and fails the test.
    if (!e.voiced()) continue;
    if (std::lround(e.midi()) == std::lround(c.midi)) ++right;
    worstCents = std::max(worstCents, std::abs(e.midi() - c.midi) * 100);
    EXPECT_GT(e.confidence, 0.7f);
  }
  // 1.9 s are kept, about 190 estimates; 180 leaves room for a few at the ends.
  EXPECT_GE(inside, 180);  // 100 a second
  EXPECT_EQ(right, inside) << "midi " << c.midi;
  // The sung timbre swings 30 cents either way, which still rounds to the right semitone but would
  // break a 5 cent limit.
  if (c.timbre == Timbre::Sine) {
    EXPECT_LT(worstCents, 5) << "midi " << c.midi;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Voices, SteadyTone,
    ::testing::Values(ToneCase{36, Timbre::Sine, 44100}, ToneCase{45, Timbre::Sung, 44100},
                      ToneCase{57, Timbre::Sine, 44100}, ToneCase{60, Timbre::Sung, 44100},
                      ToneCase{69, Timbre::Sine, 44100}, ToneCase{76, Timbre::Sung, 44100},
                      ToneCase{83, Timbre::Sine, 44100}, ToneCase{64, Timbre::Sine, 48000},
                      ToneCase{64, Timbre::Sung, 16000}));

TEST(PitchTracker, SilenceAndNoiseGiveNoPitch) {
  const std::vector<float> silence(44100 * 2, 0.0f);
  for (const PitchEstimate& e : track(silence, 44100)) EXPECT_FALSE(e.voiced());
  for (const float level : {0.01f, 0.3f, 0.9f}) {
    const auto est = track(testing::whiteNoise(3, 44100, level), 44100);
    const auto voiced = std::count_if(est.begin(), est.end(), [](auto& e) { return e.voiced(); });
    // Three seconds give about 300 estimates, so fewer than 6 may be voiced. No estimates at all
    // fails too, as 0 is not below 0.
    EXPECT_LT(double(voiced), 0.02 * double(est.size())) << "noise at " << level;
  }
}

// A note between silences: its estimates are stamped with the time of the sound they
// describe, so a score can line them up with the melody.
TEST(PitchTracker, EstimatesCarryTheTimeOfTheirSound) {
  for (const double rate : {44100.0, 48000.0}) {
    const auto est = track(renderVoice({{0.5, 1.5, 62}}, 2, rate, Timbre::Sung), rate);
    double first = -1, last = -1;
    for (const PitchEstimate& e : est)
      if (e.voiced()) {
        // -1 means nothing voiced yet, and fails both checks below if it stays.
        if (first < 0) first = e.time;
        last = e.time;
      }
    EXPECT_NEAR(first, 0.5, 0.025) << rate;
    EXPECT_NEAR(last, 1.5, 0.025) << rate;
  }
}

// Live input comes in blocks of whatever size the device gives.
TEST(PitchTracker, BlockSizeDoesNotChangeTheEstimates) {
  const auto x = renderVoice({{0.1, 0.6, 60}, {0.6, 1.1, 67}}, 1.2, 44100, Timbre::Sung);
  const auto whole = track(x, 44100);
  for (const size_t block : {size_t(1), size_t(37), size_t(4096)}) {
    PitchTracker t;
    std::vector<PitchEstimate> parts;
    for (size_t i = 0; i < x.size(); i += block)
      t.push(x.data() + i, std::min(block, x.size() - i), parts);
    ASSERT_EQ(parts.size(), whole.size()) << block;
    for (size_t i = 0; i < parts.size(); ++i) {
      // Exact equality, not a tolerance: how the samples are cut into pushes must not leak into
      // the arithmetic.
      EXPECT_EQ(parts[i].time, whole[i].time);
      EXPECT_EQ(parts[i].hz, whole[i].hz);
    }
  }
  PitchTracker t;
  EXPECT_LT(t.latencySeconds(), 0.03);
  EXPECT_LE(t.hopSeconds(), 0.02);
}

}  // namespace
}  // namespace quorvel::score
