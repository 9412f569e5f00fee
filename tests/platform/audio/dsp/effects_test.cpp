/*
 * Runs known signals through the equaliser, compressor, reverb and volume effects and measures
 * gain, timing, decay and echo density. Processing is in place on interleaved stereo, so tests
 * that need a reference copy the signal first. The effects keep state from block to block, so
 * measurements usually use a fresh object and skip the time it needs to settle. The closing tests
 * drive all the effects through their common Effect interface, checking for heap allocations and
 * for parameter changes made from a second thread.
 */
#include "platform/audio/dsp/effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "alloc_counter.h"
#include "signal_util.h"

namespace quorvel::audio::dsp {
namespace {

using namespace testutil;

// Runs `fx` over `sig` in 512-frame blocks, as the mixer does.
void runBlocks(Effect& fx, std::vector<float>& sig, size_t block = 512) {
  // Positions count frames, hence the factor of two on the pointer; the last block is cut to what
  // remains.
  const size_t frames = sig.size() / 2;
  for (size_t pos = 0; pos < frames; pos += block)
    fx.process(sig.data() + 2 * pos, std::min(block, frames - pos));
}

// Gain in dB of `fx` for a steady sine, measured on the last half second.
double sineGainDb(Effect& fx, double hz, double amp = 0.25, int ch = 0) {
  // The signal lasts 1.5 s and the last 22050 frames are measured, which leaves a full second for
  // filters and gain ramps to settle. The channel offset with stride 2 picks one side out of the
  // interleaved data.
  auto sig = stereoSine(hz, 1.5, amp);
  const auto ref = sig;
  runBlocks(fx, sig);
  const size_t from = sig.size() / 2 - 22050;
  return toDb(rms(sig.data() + 2 * from + ch, 22050, 2) /
              rms(ref.data() + 2 * from + ch, 22050, 2));
}

BASS_BFX_PEAKEQ band(int n, float centre, float gain, float q = 1.0f, float bw = 2.5f,
                     int chans = BASS_BFX_CHANALL) {
  // The record's order differs from the parameters: band, bandwidth, Q, centre, gain, channels.
  // With a Q of 0 the bandwidth sets the width.
  return {n, bw, q, centre, gain, chans};
}

// ------------------------------------------------------------------ PeakEq

TEST(PeakEq, GainAtCentreAndUnityFarAway) {
  struct Case {
    float centre, gain, q, bw;
  };
  // The program's seven bands (Q 1) plus bandwidth-defined bands (Q 0).
  const Case cases[] = {{80, 10, 1, 2.5f},    {200, -10, 1, 2.5f},  {1500, 7, 1, 2.5f},
                        {4000, -4, 1, 2.5f},  {12000, 10, 1, 2.5f}, {1000, 12, 0, 1},
                        {1000, -15, 0, 0.5f}, {300, 6, 0, 3}};
  for (const Case& c : cases) {
    PeakEq eq;
    ASSERT_TRUE(eq.setParams(band(0, c.centre, c.gain, c.q, c.bw)));
    EXPECT_NEAR(sineGainDb(eq, c.centre), c.gain, 0.5) << c.centre << " Hz";
    PeakEq far1;
    far1.setParams(band(0, c.centre, c.gain, c.q, c.bw));
    // The probe lies six octaves away, on whichever side has room: 80 Hz is probed at 5120 Hz,
    // 12000 Hz at 187.5 Hz. A second equaliser keeps the first measurement's filter state out of
    // this one.
    const double farHz = c.centre >= 1000 ? c.centre / 64 : std::min(c.centre * 64.0, 20000.0);
    EXPECT_NEAR(sineGainDb(far1, farHz), 0.0, 0.5) << c.centre << " Hz probed at " << farHz;
  }
}

TEST(PeakEq, BandsKeyedByNumberAddUp) {
  PeakEq eq;
  const float centres[7] = {80, 200, 1500, 4000, 7500, 10000, 12000};
  for (int b = 0; b < 7; ++b) ASSERT_TRUE(eq.setParams(band(b, centres[b], 0)));
  // Re-setting a band replaces it instead of adding one more.
  ASSERT_TRUE(eq.setParams(band(2, 1500, 6)));
  ASSERT_TRUE(eq.setParams(band(2, 1500, 9)));
  BASS_BFX_PEAKEQ got{};
  got.lBand = 2;
  ASSERT_TRUE(eq.getParams(got));
  EXPECT_FLOAT_EQ(got.fGain, 9);
  EXPECT_FLOAT_EQ(got.fCenter, 1500);
  // Band 7 was not set, so reading it back has to fail.
  got.lBand = 7;
  EXPECT_FALSE(eq.getParams(got));
  EXPECT_NEAR(sineGainDb(eq, 1500), 9.0, 0.8);  // neighbours at 0 dB do nothing

  // Two bands on the same centre work in series, so their decibels add: 6 + 6 = 12.
  PeakEq twice;
  twice.setParams(band(0, 1000, 6));
  twice.setParams(band(5, 1000, 6));
  EXPECT_NEAR(sineGainDb(twice, 1000), 12.0, 0.5);
}

TEST(PeakEq, ChannelMaskAndBadParams) {
  PeakEq eq;
  ASSERT_TRUE(eq.setParams(band(0, 1000, 12, 1, 2.5f, 1)));  // left only
  auto sig = stereoSine(1000, 1.0, 0.25);
  const auto ref = sig;
  runBlocks(eq, sig);
  // The right channel must come through bit for bit, hence the exact comparison.
  for (size_t i = 1; i < ref.size(); i += 2) ASSERT_EQ(sig[i], ref[i]);

  // In turn: a band number below and above the range, a centre of 0 and one at half of 44100 Hz, a
  // gain over the limit, a NaN gain, neither Q nor bandwidth, and a negative Q.
  const BASS_BFX_PEAKEQ bad[] = {band(-1, 1000, 0),      band(PeakEq::kMaxBands, 1000, 0),
                                 band(0, 0, 0),          band(0, 22050, 0),
                                 band(0, 1000, 16),      band(0, 1000, NAN),
                                 band(0, 1000, 0, 0, 0), band(0, 1000, 0, -1)};
  for (const auto& p : bad) EXPECT_FALSE(eq.setParams(p)) << p.lBand << " " << p.fCenter;
  BASS_BFX_PEAKEQ got{};
  ASSERT_TRUE(eq.getParams(got));
  EXPECT_FLOAT_EQ(got.fGain, 12);  // the rejected records changed nothing
}

TEST(PeakEq, NonFiniteSampleDoesNotSilenceTheFilter) {
  PeakEq eq;
  eq.setParams(band(0, 1000, 6));
  // In a recursive filter a NaN that reaches the stored state feeds back into every later output,
  // so the gain is measured on clean input afterwards.
  std::vector<float> bad = {NAN, NAN, INFINITY, -INFINITY};
  eq.process(bad.data(), 2);
  EXPECT_NEAR(sineGainDb(eq, 1000), 6.0, 0.5);
}

TEST(PeakEq, GainMoveWhileRunningIsSmooth) {
  PeakEq eq;
  eq.setParams(band(0, 1000, 0));
  auto sig = stereoSine(1000, 1.0, 0.25);
  const size_t frames = sig.size() / 2;
  for (size_t pos = 0, n = 0; pos < frames; pos += 256, ++n) {
    // The gain flips every 20 blocks: n = 10 sets +15 dB, n = 30 sets -15 dB, n = 50 sets +15 dB
    // again.
    if (n % 20 == 10) eq.setParams(band(0, 1000, n % 40 == 10 ? 15.0f : -15.0f));
    eq.process(sig.data() + 2 * pos, std::min<size_t>(256, frames - pos));
  }
  // The steepest change between two frames of the fully boosted sine: the amplitude is 0.25 * 5.62
  // = 1.41, and times 2 * pi * 1000 / 44100 that is about 0.2. A jump in gain would exceed it by
  // more than the 20 % allowed below.
  const double slopeMax = 0.25 * std::pow(10.0, 15 / 20.0) * 2 * std::numbers::pi * 1000 / kFs;
  double worst = 0;
  for (size_t i = 2; i < sig.size(); i += 2)
    worst = std::max(worst, double(std::fabs(sig[i] - sig[i - 2])));
  EXPECT_LT(worst, 1.2 * slopeMax);
}

// ------------------------------------------------------------------ Compressor2

TEST(Compressor2, SteadyStateGainFollowsRatio) {
  struct Case {
    double inDb, thr, ratio, gain, hz;
  };
  const Case cases[] = {{-3, -15, 3, 0, 1000},  {-6, -15, 3, 5, 1000},  {-3, -20, 10, 0, 1000},
                        {-25, -15, 3, 5, 1000}, {-9, -30, 2, -6, 1000}, {-10, -15, 1, 0, 1000},
                        {-3, -15, 3, 0, 100},   {-3, -15, 3, 0, 5000}};
  for (const Case& c : cases) {
    Compressor2 comp;
    ASSERT_TRUE(comp.setParams({float(c.gain), float(c.thr), float(c.ratio), 10, 200, -1}));
    // At -3 dB in, with threshold -15 and ratio 3, the 12 dB of excess shrink to 4, so the output
    // is -11 dB and the expected gain -8 dB. Input below the threshold gets just the make-up gain.
    // Levels are peak amplitudes, as the 10^(dB/20) below shows.
    const double outDb = c.inDb > c.thr ? c.thr + (c.inDb - c.thr) / c.ratio : c.inDb;
    const double expected = outDb + c.gain - c.inDb;
    EXPECT_NEAR(sineGainDb(comp, c.hz, std::pow(10.0, c.inDb / 20.0)), expected, 0.5)
        << c.hz << " Hz in " << c.inDb << " thr " << c.thr << " ratio " << c.ratio;
  }
}

TEST(Compressor2, AttackAndReleaseTimes) {
  // A level step from -40 dB to -3 dB and back: the gain reduction covers about 63 % of
  // its way in one attack (release) time constant.
  Compressor2 comp;
  ASSERT_TRUE(comp.setParams({0, -15, 4, 20, 200, -1}));
  const size_t seg = 44100;
  std::vector<float> sig(2 * 3 * seg);
  // Three segments of one second each: quiet, loud, quiet.
  for (size_t i = 0; i < 3 * seg; ++i) {
    const double a = (i >= seg && i < 2 * seg) ? std::pow(10.0, -3 / 20.0) : 0.01;
    sig[2 * i] = sig[2 * i + 1] = float(a * std::sin(2 * std::numbers::pi * 2000 * i / kFs));
  }
  const auto ref = sig;
  runBlocks(comp, sig, 64);
  auto grAt = [&](size_t frame) {  // gain reduction in dB over one 2 kHz period
    // 22 frames are close to one period of 2 kHz at 44100 Hz, short enough to follow the attack.
    // Dividing by the untouched signal cancels the level step itself.
    return -toDb(rms(sig.data() + 2 * frame, 22, 2) / rms(ref.data() + 2 * frame, 22, 2));
  };
  // 12 dB over the threshold at ratio 4 leave 3, so the full reduction is 9 dB. After one attack
  // constant about 5.7 dB should be reached, and after one release constant about 3.3 dB should
  // remain.
  const double full = (-3.0 + 15.0) * (1 - 1 / 4.0);
  EXPECT_NEAR(grAt(2 * seg - 2205), full, 0.5);
  EXPECT_NEAR(grAt(seg + 882) / full, 0.63, 0.15);       // 20 ms after the rise
  EXPECT_NEAR(grAt(2 * seg + 8820) / full, 0.37, 0.15);  // 200 ms after the fall
  // Almost five release constants after the fall, roughly 9 * exp(-5) = 0.06 dB are left.
  EXPECT_NEAR(grAt(3 * seg - 100), 0.0, 0.3);
}

TEST(Compressor2, RejectsOutOfRangeAndKeepsParams) {
  Compressor2 comp;
  const auto d = Compressor2::defaults();
  EXPECT_FLOAT_EQ(d.fGain, 5);
  EXPECT_FLOAT_EQ(d.fThreshold, -15);
  EXPECT_FLOAT_EQ(d.fRatio, 3);
  EXPECT_FLOAT_EQ(d.fAttack, 20);
  EXPECT_FLOAT_EQ(d.fRelease, 200);
  // A threshold above 0 dB, a ratio below 1, a zero attack and a NaN gain are each refused as a
  // whole record, so the default gain of 5 still stands.
  EXPECT_FALSE(comp.setParams({5, 3, 3, 20, 200, -1}));
  EXPECT_FALSE(comp.setParams({5, -15, 0.5f, 20, 200, -1}));
  EXPECT_FALSE(comp.setParams({5, -15, 3, 0, 200, -1}));
  EXPECT_FALSE(comp.setParams({NAN, -15, 3, 20, 200, -1}));
  EXPECT_FLOAT_EQ(comp.params().fGain, 5);
  ASSERT_TRUE(comp.setParams({7, -15, 3, 10, 200, -1}));
  EXPECT_FLOAT_EQ(comp.params().fGain, 7);
  EXPECT_FLOAT_EQ(comp.params().fAttack, 10);
}

// ------------------------------------------------------------------ Reverb

// Impulse response of the reverb without the dry impulse, left and right.
std::vector<float> impulseResponse(Reverb& rv, double seconds) {
  std::vector<float> sig(2 * size_t(seconds * kFs), 0.0f);
  sig[0] = sig[1] = 0.5f;
  runBlocks(rv, sig);
  sig[0] = sig[1] = 0.0f;  // the wet path runs through delays of 30 ms and more
  return sig;
}

// T60 from the Schroeder backward integral, fitted between -5 and -25 dB.
double t60(const std::vector<float>& ir) {
  const size_t n = ir.size() / 2;
  std::vector<double> edc(n);
  double acc = 0;
  // Summing from the end makes edc[i] the energy still to come from frame i on, a curve that never
  // rises, unlike the response itself. The decrement inside the condition lets the unsigned index
  // reach 0 without wrapping.
  for (size_t i = n; i-- > 0;) {
    acc += double(ir[2 * i]) * ir[2 * i] + double(ir[2 * i + 1]) * ir[2 * i + 1];
    edc[i] = acc;
  }
  // Zero means not found yet. The response must be nonzero and long enough to fall by 25 dB; the
  // decay test records twice the reverb time plus half a second.
  size_t i5 = 0, i25 = 0;
  for (size_t i = 0; i < n; ++i) {
    const double db = 10 * std::log10(edc[i] / edc[0]);
    if (!i5 && db <= -5) i5 = i;
    if (!i25 && db <= -25) {
      i25 = i;
      break;
    }
  }
  // The 20 dB between the two points are a third of 60. For a 1 s decay they lie 14700 frames
  // apart, and 3 * 14700 / 44100 = 1.
  return 3.0 * (double(i25) - double(i5)) / kFs;
}

TEST(Reverb, DecayTimeMatchesReverbTime) {
  struct Case {
    float ms, hfRatio;
    double tol;
  };
  const Case cases[] = {{500, 0.999f, 0.1},
                        {1000, 0.999f, 0.1},
                        {2500, 0.999f, 0.1},
                        {1000, 0.001f, 0.2}};  // defaults: low and mid frequencies carry it
  for (const Case& c : cases) {
    Reverb rv;
    ASSERT_TRUE(rv.setParams({0, 0, c.ms, c.hfRatio}));
    const auto ir = impulseResponse(rv, c.ms / 1000.0 * 2.0 + 0.5);
    EXPECT_NEAR(t60(ir), c.ms / 1000.0, c.ms / 1000.0 * c.tol)
        << c.ms << " ms, ratio " << c.hfRatio;
  }
}

// Normalised echo density (Abel & Huang) over [from, to): the share of samples beyond one
// standard deviation in 20 ms windows, over the Gaussian share. ~1 for a dense,
// noise-like tail; a comb-and-allpass reverb with audible flutter stays near 0.25.
double echoDensity(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0;
  int windows = 0;
  // Windows of 882 samples advance by half their length. The range must hold at least one whole
  // window, or the final division would be by zero.
  for (size_t w = from; w + 882 <= to; w += 441, ++windows) {
    const double sd = rms(x.data() + w, 882);
    int beyond = 0;
    for (size_t i = w; i < w + 882; ++i) beyond += std::fabs(x[i]) > sd;
    // A normal distribution has 31.73 % of its values beyond one standard deviation, so 280 of 882
    // samples give about 1.
    sum += beyond / 882.0 / 0.3173;
  }
  return sum / windows;
}

TEST(Reverb, TailIsDenseAndStereo) {
  for (float hf : {0.001f, 0.999f}) {
    Reverb rv;
    ASSERT_TRUE(rv.setParams({0, 0, 1000, hf}));
    const auto ir = impulseResponse(rv, 1.0);
    const auto l = channel(ir, 0), r = channel(ir, 1);
    EXPECT_GT(echoDensity(l, 2205, 6615), 0.75) << "50-150 ms, ratio " << hf;
    EXPECT_GT(echoDensity(r, 4410, 17640), 0.9) << "100-400 ms, ratio " << hf;
    // Normalised correlation from 50 ms on: 1 or -1 for channels that differ only in scale, near 0
    // for unrelated ones.
    double lr = 0, ll = 0, rr = 0;
    for (size_t i = 2205; i < l.size(); ++i) {
      lr += double(l[i]) * r[i];
      ll += double(l[i]) * l[i];
      rr += double(r[i]) * r[i];
    }
    EXPECT_LT(std::fabs(lr / std::sqrt(ll * rr)), 0.3) << "left and right should be decorrelated";
  }
}

TEST(Reverb, MixAndInputGainSetLevels) {
  auto wetEnergy = [](float mixDb, float inDb) {
    Reverb rv;
    EXPECT_TRUE(rv.setParams({inDb, mixDb, 1000, 0.5f}));
    const auto ir = impulseResponse(rv, 1.0);
    double e = 0;
    for (float v : ir) e += double(v) * v;
    // Energy in decibels moves by as much as the level does, so a mix of -12 dB should lower the
    // result by 12. The lambda returns a value, which rules out ASSERT macros and leaves EXPECT.
    return 10 * std::log10(e);
  };
  const double ref = wetEnergy(0, 0);
  EXPECT_NEAR(wetEnergy(-12, 0) - ref, -12.0, 0.3);  // the reverb slider at 10
  EXPECT_NEAR(wetEnergy(-0.324f, 0) - ref, -0.324, 0.1);
  EXPECT_NEAR(wetEnergy(0, -6) - ref, -6.0, 0.3);
  Reverb rv;
  // A mix above 0 dB, a high-frequency ratio of 1 and a zero reverb time are refused, and the
  // parameters read back are still the defaults.
  EXPECT_FALSE(rv.setParams({0, 1, 1000, 0.5f}));
  EXPECT_FALSE(rv.setParams({0, 0, 1000, 1.0f}));
  EXPECT_FALSE(rv.setParams({0, 0, 0, 0.5f}));
  const auto d = rv.params();
  EXPECT_FLOAT_EQ(d.fReverbTime, 1000);
  EXPECT_FLOAT_EQ(d.fHighFreqRTRatio, 0.001f);
}

TEST(Reverb, ResetSilencesTheTail) {
  Reverb rv;
  // This call is made to fill the delay lines; its response is not examined. After reset() silence
  // must give exact zeros, as any leftover tail would surface within these 100 ms.
  auto ir = impulseResponse(rv, 0.2);
  rv.reset();
  std::vector<float> silence(2 * 4410, 0.0f);
  rv.process(silence.data(), 4410);
  for (float v : silence) ASSERT_EQ(v, 0.0f);
}

// ------------------------------------------------------------------ VolumeFx

TEST(VolumeFx, GlobalAndPerChannelVolumes) {
  VolumeFx vol;
  ASSERT_TRUE(vol.setParams({0, 0.5f}));
  ASSERT_TRUE(vol.setParams({2, 0.5f}));  // right channel on top
  auto sig = stereoSine(500, 0.5, 0.5);
  const auto ref = sig;
  runBlocks(vol, sig);
  // The first 100 ms are skipped because the volume ramps there. Channel 0 scales both sides and
  // channel 2 the right one again, so the right ends at 0.5 * 0.5 = 0.25.
  const size_t from = 4410;
  EXPECT_NEAR(rms(sig.data() + 2 * from, 10000, 2) / rms(ref.data() + 2 * from, 10000, 2), 0.5,
              1e-4);
  EXPECT_NEAR(rms(sig.data() + 2 * from + 1, 10000, 2) / rms(ref.data() + 2 * from + 1, 10000, 2),
              0.25, 1e-4);
  BASS_BFX_VOLUME got{0, 0};
  ASSERT_TRUE(vol.getParams(got));
  EXPECT_FLOAT_EQ(got.fVolume, 0.5f);
  // A channel that was not set reads back as unity.
  got = {1, 0};
  ASSERT_TRUE(vol.getParams(got));
  EXPECT_FLOAT_EQ(got.fVolume, 1.0f);
  EXPECT_FALSE(vol.setParams({0, -1.0f}));
  EXPECT_FALSE(vol.setParams({0, NAN}));
  EXPECT_FLOAT_EQ(vol.params().fVolume, 0.5f);
  // The first block ramps from the old volume: no step at its start.
  EXPECT_NEAR(sig[0], ref[0], 1e-6);
}

// ------------------------------------------------------------------ real-time safety

TEST(Effects, ProcessNeverAllocates) {
  PeakEq eq;
  Compressor2 comp;
  Reverb rv;
  VolumeFx vol;
  for (int b = 0; b < 7; ++b) eq.setParams(band(b, 100.0f * (b + 1), 3));
  Effect* all[] = {&eq, &comp, &rv, &vol};
  auto sig = stereoSine(440, 0.2, 0.5);
  // Parameters and signal are prepared before counting starts, so what is counted is the work of
  // process() alone. Setters may allocate; they run between the two counted passes.
  quorvel::testing::setAllocationCounting(true);
  for (Effect* fx : all) runBlocks(*fx, sig);
  quorvel::testing::setAllocationCounting(false);
  // New parameters are picked up by process() without allocating either.
  eq.setParams(band(3, 900, -6));
  comp.setParams({3, -20, 4, 5, 100, -1});
  rv.setParams({0, -6, 2000, 0.3f});
  vol.setParams({0, 0.3f});
  quorvel::testing::setAllocationCounting(true);
  for (Effect* fx : all) runBlocks(*fx, sig);
  quorvel::testing::setAllocationCounting(false);
  EXPECT_EQ(quorvel::testing::allocationCount(), 0);
}

TEST(Effects, ParamsFromAnotherThreadWhileProcessing) {
  // The UI thread moves sliders while the mixing thread runs the chain; the last value
  // set must be the one in force once the moves stop.
  PeakEq eq;
  Compressor2 comp;
  Reverb rv;
  VolumeFx vol;
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    for (int i = 0; !stop; ++i) {
      eq.setParams(band(0, 1000, float(i % 21 - 10)));
      comp.setParams({float(i % 10), -15, 3, 10, 200, -1});
      // The mix follows -0.012 * x^3 for x from 0 to 10: 0 dB at 0, -0.324 dB at 3 and -12 dB at
      // 10.
      rv.setParams({0, -0.012f * float(i % 11) * float(i % 11) * float(i % 11), 1000, 0.001f});
      vol.setParams({0, float(i % 5) / 4.0f});
    }
    // These final values are set after the loop has seen the stop flag, so they follow every
    // slider move.
    eq.setParams(band(0, 1000, 6));
    vol.setParams({0, 0.5f});
  });
  auto sig = stereoSine(1000, 0.5, 0.25);
  Effect* all[] = {&eq, &comp, &rv, &vol};
  for (int round = 0; round < 4; ++round)
    for (Effect* fx : all) runBlocks(*fx, sig);
  stop = true;
  // Joining before measuring ensures that the last setParams calls have finished. The second that
  // sineGainDb skips then gives the effects time to reach them.
  ui.join();
  EXPECT_NEAR(sineGainDb(eq, 1000), 6.0, 0.5);
  EXPECT_NEAR(sineGainDb(vol, 1000), toDb(0.5), 0.05);
}

}  // namespace
}  // namespace quorvel::audio::dsp
