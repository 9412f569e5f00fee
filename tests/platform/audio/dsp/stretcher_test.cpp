#include "platform/audio/dsp/stretcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "alloc_counter.h"
#include "platform/audio/dsp/resampler.h"
#include "signal_util.h"

namespace quorvel::audio::dsp {
namespace {

using namespace testutil;

// Pushes `in` through in engine-sized chunks, collecting everything, flushing at the end.
std::vector<float> runThrough(Stretcher& st, const std::vector<float>& in, size_t chunk = 4096) {
  std::vector<float> out;
  std::vector<float> buf(2 * 8192);
  auto drain = [&] {
    while (size_t n = st.receive(buf.data(), 8192))
      out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
  };
  const size_t frames = in.size() / 2;
  for (size_t pos = 0; pos < frames; pos += chunk) {
    st.put(in.data() + 2 * pos, std::min(chunk, frames - pos));
    drain();
  }
  st.flush();
  drain();
  return out;
}

struct PitchCase {
  float semitones;
  float tempoPct;
};

class StretcherPitch : public ::testing::TestWithParam<PitchCase> {};

TEST_P(StretcherPitch, ToneLandsWithinTwoCents) {
  const auto [semis, tempo] = GetParam();
  auto st = makeSoundTouchStretcher();
  st->setPitchSemitones(semis);
  st->setTempoPercent(tempo);
  const auto out = runThrough(*st, stereoSine(440.0, 4.0, 0.5));
  const double expected = 440.0 * std::pow(2.0, semis / 12.0);
  for (int ch = 0; ch < 2; ++ch) {
    const auto mono = channel(out, ch);
    ASSERT_GT(mono.size(), size_t(44100 + 65536));
    EXPECT_NEAR(cents(peakFrequency(mono, 22050), expected), 0.0, 2.0)
        << "channel " << ch << " at " << semis << " st, tempo " << tempo << "%";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StretcherPitch,
                         ::testing::Values(PitchCase{2, 0}, PitchCase{8, 0}, PitchCase{-8, 0},
                                           PitchCase{0.5f, 0}, PitchCase{0, 30}, PitchCase{0, -30},
                                           PitchCase{-3, 50}));

TEST(Stretcher, TempoChangesLengthExactly) {
  const std::vector<float> tone = stereoSine(440.0, 10.0, 0.5);
  const size_t inFrames = tone.size() / 2;
  for (float tempo : {30.0f, -30.0f, 0.0f, 200.0f}) {
    for (float pitch : {0.0f, 8.0f}) {
      auto st = makeSoundTouchStretcher();
      st->setTempoPercent(tempo);
      st->setPitchSemitones(pitch);
      const auto out = runThrough(*st, tone);
      const double expected = inFrames / (1.0 + tempo / 100.0);
      EXPECT_NEAR(out.size() / 2.0, expected, expected * 0.002)
          << "tempo " << tempo << "% pitch " << pitch;
      EXPECT_DOUBLE_EQ(st->rateRatio(), 1.0 + tempo / 100.0);
    }
  }
}

TEST(Stretcher, KeyUpFiltersWhatWouldFoldBack) {
  // 15 kHz up 8 semitones lands above Nyquist: it must vanish, not alias to ~20 kHz.
  // 6 kHz up 8 semitones (9.5 kHz) must pass at full level.
  for (auto [hz, wantDb] : {std::pair{15000.0, -60.0}, std::pair{6000.0, 0.0}}) {
    auto st = makeSoundTouchStretcher();
    st->setPitchSemitones(8);
    const auto out = runThrough(*st, stereoSine(hz, 2.0, 0.5));
    const double db = toDb(rms(out.data() + 2 * 22050, 44100, 2) / (0.5 / std::sqrt(2.0)));
    if (wantDb < 0)
      EXPECT_LT(db, wantDb) << hz;
    else
      EXPECT_NEAR(db, 0.0, 1.0) << hz;
  }
}

TEST(Stretcher, PositionAccountingTracksOutput) {
  // What has been put minus what is still buffered is the source position heard:
  // it must match the output received, converted to source frames, within a few ms.
  auto st = makeSoundTouchStretcher();
  st->setTempoPercent(25);
  st->setPitchSemitones(-2);
  const auto tone = stereoSine(300.0, 6.0, 0.5);
  std::vector<float> buf(2 * 512);
  double put = 0, received = 0;
  double worst = 0;
  for (size_t pos = 0; pos + 1024 <= tone.size() / 2; pos += 1024) {
    st->put(tone.data() + 2 * pos, 1024);
    put += 1024;
    while (size_t n = st->receive(buf.data(), 512)) received += n;
    if (put > 44100)
      worst = std::max(worst, std::fabs((put - st->bufferedInputFrames()) - received * 1.25));
  }
  EXPECT_LT(worst, 0.010 * kFs);
}

TEST(Stretcher, ChangesWhileRunningDoNotClick) {
  // A click shows as a sample-to-sample step far beyond what the tone's slope allows.
  auto st = makeSoundTouchStretcher();
  const auto tone = stereoSine(440.0, 6.0, 0.5);
  std::vector<float> out;
  std::vector<float> buf(2 * 4096);
  const size_t frames = tone.size() / 2;
  int step = 0;
  for (size_t pos = 0; pos < frames; pos += 1024, ++step) {
    if (step % 40 == 20) {  // every ~0.9 s a new key and tempo, as the sliders do
      st->setPitchSemitones(static_cast<float>((step / 40) % 2 ? -2 : 3));
      st->setTempoPercent(static_cast<float>((step / 40) % 2 ? -20 : 30));
    }
    st->put(tone.data() + 2 * pos, std::min<size_t>(1024, frames - pos));
    while (size_t n = st->receive(buf.data(), 4096))
      out.insert(out.end(), buf.begin(), buf.begin() + 2 * n);
  }
  const double maxSlope = 0.5 * 2.0 * std::numbers::pi * 440.0 * std::pow(2.0, 3.0 / 12.0) / kFs;
  double worst = 0;
  for (size_t i = 2 * 4410; i + 2 < out.size(); ++i)
    worst = std::max(worst, double(std::fabs(out[i + 2] - out[i])));
  EXPECT_LT(worst, 1.3 * maxSlope);
}

TEST(Stretcher, SettersFromAnotherThread) {
  auto st = makeSoundTouchStretcher();
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    for (int i = 0; !stop; ++i) {
      st->setPitchSemitones(float(i % 7 - 3));
      st->setTempoPercent(float(i % 50));
      (void)st->rateRatio();
    }
    st->setPitchSemitones(-5);
    st->setTempoPercent(10);
  });
  const auto tone = stereoSine(440.0, 2.0, 0.5);
  runThrough(*st, tone, 512);
  stop = true;
  ui.join();
  st->clear();
  const auto out = runThrough(*st, stereoSine(440.0, 3.0, 0.5));
  EXPECT_NEAR(cents(peakFrequency(channel(out, 0), 22050), 440.0 * std::pow(2.0, -5 / 12.0)), 0.0,
              2.0);
  EXPECT_DOUBLE_EQ(st->rateRatio(), 1.1);
}

TEST(Stretcher, ClearDropsBufferedAudioAndKeepsSettings) {
  auto st = makeSoundTouchStretcher();
  st->setPitchSemitones(5);
  const auto tone = stereoSine(440.0, 1.0, 0.5);
  st->put(tone.data(), tone.size() / 2);
  ASSERT_GT(st->available(), 0u);
  st->clear();
  EXPECT_EQ(st->available(), 0u);
  EXPECT_LT(st->bufferedInputFrames(), 1.0);
  const auto out = runThrough(*st, stereoSine(440.0, 3.0, 0.5));
  EXPECT_NEAR(cents(peakFrequency(channel(out, 0), 22050), 440.0 * std::pow(2.0, 5 / 12.0)), 0.0,
              2.0);
}

TEST(Stretcher, OutOfRangeSettingsAreClampedOrIgnored) {
  auto st = makeSoundTouchStretcher();
  st->setTempoPercent(-400);
  EXPECT_NEAR(st->rateRatio(), 0.05, 1e-6);
  st->setTempoPercent(1e6f);
  EXPECT_NEAR(st->rateRatio(), 51.0, 1e-6);
  st->setTempoPercent(NAN);
  EXPECT_NEAR(st->rateRatio(), 51.0, 1e-6);
  st->setPitchSemitones(INFINITY);
  // The far ends of the key range still give sound of the right length.
  for (float key : {60.0f, -60.0f, 100.0f}) {
    auto ext = makeSoundTouchStretcher();
    ext->setPitchSemitones(key);
    const auto out = runThrough(*ext, stereoSine(440.0, 0.5, 0.5));
    EXPECT_NEAR(out.size() / 2.0, 22050.0, 22050 * 0.01) << key;
  }
  st->put(nullptr, 100);  // nothing happens
  EXPECT_EQ(st->receive(nullptr, 100), 0u);
}

TEST(Stretcher, SteadyRunAndKeyChangesNeverAllocate) {
  // The engine's mixing thread runs put/receive; a key change rebuilds the resampler's
  // filter in place.
  auto st = makeSoundTouchStretcher();
  st->setTempoPercent(10);
  const auto tone = stereoSine(440.0, 1.0, 0.5);
  std::vector<float> buf(2 * 4096);
  auto run = [&](bool alternate) {
    for (size_t pos = 0, step = 0; pos + 1024 <= tone.size() / 2; pos += 1024, ++step) {
      if (alternate && step % 8 == 0) st->setPitchSemitones(step % 16 ? -2.0f : 3.0f);
      st->put(tone.data() + 2 * pos, 1024);
      while (st->receive(buf.data(), 4096)) {
      }
    }
  };
  for (float key : {3.0f, -2.0f}) {  // buffers reach their size for both settings
    st->setPitchSemitones(key);
    run(false);
  }
  quorvel::testing::setAllocationCounting(true);
  run(true);
  run(true);
  quorvel::testing::setAllocationCounting(false);
  EXPECT_EQ(quorvel::testing::allocationCount(), 0);
}

// Residual of x against the best-fitting sine of angular frequency w, in dB of its
// power, and that sine's amplitude.
std::pair<double, double> sineFit(const std::vector<float>& x, size_t from, size_t to, double w) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (size_t m = from; m < to; ++m) {
    const double s = std::sin(w * m), c = std::cos(w * m);
    ss += s * s, sc += s * c, cc += c * c, ys += x[m] * s, yc += x[m] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double err = 0, pow = 0;
  for (size_t m = from; m < to; ++m) {
    const double fit = a * std::sin(w * m) + b * std::cos(w * m);
    err += (x[m] - fit) * (x[m] - fit);
    pow += fit * fit;
  }
  return {10.0 * std::log10(err / pow), std::hypot(a, b)};
}

TEST(Resampler, SineStaysCleanAtEveryRatioAndChunking) {
  // Output frame m reads input position m * ratio: a sine must come out as a sine, in
  // tune and at full level, whatever the fractional phases and however the input is cut
  // up (odd pieces and full ones move the buffer compaction around).
  struct Case {
    double ratio;
    double hz;
  };
  const Case cases[] = {{1.0, 1000},     {1.029302, 440},  {1.122462, 5000},  {1.122462, 15000},
                        {1.587401, 440}, {1.587401, 9000}, {0.629961, 12000}, {0.25, 3000},
                        {3.0, 4500},     {10.0, 1500}};
  const size_t chunks[] = {1, 7, 333, 4096, VariableResampler::kMaxPut};
  for (const auto& [ratio, hz] : cases) {
    const auto in = stereoSine(hz, 3.0, 0.5);
    const size_t frames = in.size() / 2;
    VariableResampler rs;
    rs.setRatio(ratio);
    std::vector<float> out(2 * (size_t(frames / ratio) + 4096));
    size_t got = 0, pos = 0;
    for (size_t k = 0; pos < frames; ++k) {
      const size_t n = std::min(chunks[k % std::size(chunks)], frames - pos);
      rs.put(in.data() + 2 * pos, n);
      pos += n;
      got += rs.produce(out.data() + 2 * got, out.size() / 2 - got);
    }
    ASSERT_GT(got, size_t(frames / ratio) - 400) << ratio;
    const double w = 2.0 * std::numbers::pi * hz * ratio / kFs;
    for (int ch = 0; ch < 2; ++ch) {
      const auto mono = channel(std::vector<float>(out.begin(), out.begin() + 2 * got), ch);
      const auto [residualDb, amp] = sineFit(mono, 2000, got - 2000, w);
      EXPECT_LT(residualDb, -80.0) << "ratio " << ratio << ", " << hz << " Hz";
      EXPECT_NEAR(toDb(amp / 0.5), 0.0, 0.01) << "ratio " << ratio << ", " << hz << " Hz";
    }
  }
}

}  // namespace
}  // namespace quorvel::audio::dsp
