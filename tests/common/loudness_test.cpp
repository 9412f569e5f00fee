// The loudness helper against the EBU R128 calibration: a 1 kHz sine at A dBFS in both
// channels measures A LUFS, and its peaks are A.
#include "common/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace quorvel {
namespace {

// Builds interleaved stereo at 44.1 kHz: frame i fills samples 2i and 2i+1, so 5 seconds give
// 220,500 frames in 441,000 floats.
std::vector<float> sine(double dbfs, double hz, double seconds, bool bothChannels = true) {
  // Turns decibels into a linear amplitude: -20 gives 0.1.
  const double a = std::pow(10.0, dbfs / 20);
  std::vector<float> out(size_t(seconds * 44100) * 2);
  for (size_t i = 0; i < out.size() / 2; ++i) {
    const float v = float(a * std::sin(2 * std::numbers::pi * hz * double(i) / 44100.0));
    out[2 * i] = v;
    out[2 * i + 1] = bothChannels ? v : 0.0f;
  }
  return out;
}

TEST(Loudness, MeasuresTheCalibrationSines) {
  // The last row silences one channel. That halves the summed power, 10*log10(0.5) = -3.01 dB, so
  // -20 reads as -23.01 while the peaks stay at -20.
  const struct {
    double dbfs;
    bool both;
    double lufs;
  } cases[] = {{-20, true, -20}, {-3, true, -3}, {-20, false, -23.01}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.dbfs);
    const std::vector<float> s = sine(k.dbfs, 1000, 5, k.both);
    const Loudness l = measureLoudness(s.data(), s.size() / 2);
    EXPECT_NEAR(l.integratedLufs, k.lufs, 0.1);
    EXPECT_NEAR(l.samplePeakDb, k.dbfs, 0.05);
    EXPECT_NEAR(l.truePeakDb, k.dbfs, 0.2);
  }
}

TEST(Loudness, BlockByBlockIsTheWholeAndSilenceHasNoLoudness) {
  const std::vector<float> s = sine(-12, 440, 3);
  LoudnessMeter m;
  // The index counts samples while add() takes frames, so a step is 2000 floats. Three seconds are
  // 132,300 frames: 132 full blocks and a last one of 300.
  for (size_t at = 0; at < s.size(); at += 2 * 1000)
    m.add(s.data() + at, std::min<size_t>(1000, (s.size() - at) / 2));
  const Loudness whole = measureLoudness(s.data(), s.size() / 2);
  EXPECT_DOUBLE_EQ(m.result().integratedLufs, whole.integratedLufs);

  const std::vector<float> quiet(2 * 44100, 0.0f);
  const Loudness none = measureLoudness(quiet.data(), quiet.size() / 2);
  // isinf() accepts both signs, hence the second condition.
  EXPECT_TRUE(std::isinf(none.integratedLufs) && none.integratedLufs < 0);
  EXPECT_TRUE(std::isinf(none.samplePeakDb) && none.samplePeakDb < 0);
}

}  // namespace
}  // namespace quorvel
