// The latency measurement: the probe found in a recording by correlation, and the whole
// measurement on the null devices joined by a loopback of known delay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/audio/engine/testing.h"
#include "platform/audio/quorvel_audio.h"
#include "record/alignment.h"
#include "record/latency_meter.h"
#include "record/latency_probe.h"

namespace quorvel::record {
namespace {

std::vector<float> recording(size_t frames, float noise, float hum, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<float> r(frames);
  for (size_t i = 0; i < frames; ++i)
    r[i] = noise * n(gen) + hum * std::sin(2 * float(M_PI) * 220.0f * float(i) / 44100.0f);
  return r;
}

TEST(LatencyProbe, FoundToTheFrameThroughGainInversionNoiseAndMusic) {
  const std::vector<float> probe = latencyProbe();
  struct Case {
    int64_t at;
    float gain, noise, hum;
  } cases[] = {
      {0, 1.0f, 0, 0},
      {-9000, 0.5f, 0, 0},  // the recording began in the probe's quiet lead-in
      {4410, 0.02f, 0, 0},
      {12345, -0.3f, 0, 0},
      {30001, 0.2f, 0.05f, 0},
      {22050, 0.1f, 0.01f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    std::vector<float> r = recording(probe.size() + 44100, c.noise, c.hum, unsigned(c.at + 10000));
    for (size_t i = 0; i < probe.size(); ++i)
      if (c.at + int64_t(i) >= 0) r[size_t(c.at + int64_t(i))] += c.gain * probe[i];
    const ProbeMatch m = findProbe(r, probe, -44100, 44100);
    EXPECT_TRUE(m.found()) << "score " << m.score << ", runner-up " << m.runnerUp;
    EXPECT_EQ(m.at, c.at);
  }
}

TEST(LatencyProbe, NothingIsFoundWhereTheProbeIsNot) {
  const std::vector<float> probe = latencyProbe();
  struct Case {
    const char* what;
    std::vector<float> r;
  } cases[] = {{"silence", std::vector<float>(probe.size() + 44100, 0.0f)},
               {"noise", recording(probe.size() + 44100, 0.1f, 0, 7)},
               {"a tone", recording(probe.size() + 44100, 0, 0.5f, 7)}};
  for (const auto& c : cases) EXPECT_FALSE(findProbe(c.r, probe, 0, 44100).found()) << c.what;
  // Outside the window searched it is not found either.
  std::vector<float> r(probe.size() + 44100, 0.0f);
  for (size_t i = 0; i < probe.size(); ++i) r[40000 + i] = probe[i];
  EXPECT_FALSE(findProbe(r, probe, 0, 20000).found());
}

TEST(LatencyProbe, TheCorrectionGivesATakeTheShiftThatLinesTheProbeUp) {
  // Voice started 0.1 s before the probe was heard; the probe lies 150 ms into it.
  for (int64_t at : {int64_t(6615), int64_t(4410), int64_t(2205)}) {
    const double heard = 1000.25, captured = 1000.15;
    EXPECT_EQ(voiceShiftFrames(heard, captured, correctionMs(heard, captured, at)), at);
  }
  EXPECT_NEAR(correctionMs(1000.25, 1000.15, 6615), 50.0, 1e-6) << "later than reported: +";
  EXPECT_NEAR(correctionMs(1000.25, 1000.15, 2205), -50.0, 1e-6) << "earlier: -";
}

// The null output heard by the null input after QUORVEL_AUDIO_LOOPBACK milliseconds.
class NullLoopback : public ::testing::Test {
 protected:
  void open(const char* delayMs) {
    if (delayMs)
      setenv("QUORVEL_AUDIO_LOOPBACK", delayMs, 1);
    else
      unsetenv("QUORVEL_AUDIO_LOOPBACK");
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    ASSERT_TRUE(BASS_RecordInit(-1));
  }
  void TearDown() override {
    BASS_RecordFree();
    BASS_Free();
    unsetenv("QUORVEL_AUDIO_LOOPBACK");
  }
  static LatencyMeter::Result measure() {
    LatencyMeter m;
    EXPECT_TRUE(m.start());
    while (!m.wait(100)) {
    }
    return m.finish();
  }
};

TEST_F(NullLoopback, TheMeasurementFindsAKnownDelayWithin1ms) {
  for (const char* delay : {"9.6", "143.25"}) {
    SCOPED_TRACE(delay);
    ASSERT_NO_FATAL_FAILURE(open(delay));
    // A pass in which a busy machine let the output run dry heard a gap, not the path: it is
    // measured again.
    LatencyMeter::Result r = measure();
    for (int again = 0; again < 2 && audio::testing::outputUnderruns() > 0; ++again) {
      TearDown();
      ASSERT_NO_FATAL_FAILURE(open(delay));
      r = measure();
    }
    ASSERT_EQ(r.outcome, LatencyMeter::Outcome::Measured) << "score " << r.score;
    EXPECT_NEAR(r.correctionMs, std::atof(delay), 1.0);
    EXPECT_GT(r.score, 0.9);
    TearDown();
  }
}

TEST_F(NullLoopback, AnInputThatHearsNothingIsNotAMeasurement) {
  audio::testing::useNullInput(true);  // silent, even where the machine has an input
  ASSERT_NO_FATAL_FAILURE(open(nullptr));
  const LatencyMeter::Result r = measure();
  audio::testing::useNullInput(false);
  EXPECT_EQ(r.outcome, LatencyMeter::Outcome::NotHeard);
}

}  // namespace
}  // namespace quorvel::record
