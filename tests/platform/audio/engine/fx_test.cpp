// Built-in effects: parameters as set, and what they do to the sound.
#include "audio_test_util.h"

using namespace audiotest;

namespace {

// The samples are interleaved stereo and from counts frames, so the scan starts at index 2 * from
// and covers both channels. Callers pass 22050 to leave out the first half second, where a filter
// or compressor is still settling. A start past the end gives 0.
double peakOf(const std::vector<float>& v, size_t from) {
  double p = 0;
  for (size_t i = 2 * from; i < v.size(); ++i)
    p = std::max(p, std::fabs(static_cast<double>(v[i])));
  return p;
}

// Runs `seconds` of a tone through one effect set up by `setup`.
std::vector<float> through(const std::vector<float>& input, DWORD type,
                           const std::function<void(HFX)>& setup, int priority = 0) {
  // Each call writes its input under a new name, so one test can run several inputs without
  // overwriting an earlier file.
  static int n = 0;
  const auto path = writeWav("fx_in_" + std::to_string(n++) + ".wav", input, 44100, 2, true);
  const HSTREAM h =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  // The effect is attached and set up before decodeAll pulls the first sample, so the whole output
  // has gone through it with the wanted settings.
  const HFX fx = BASS_ChannelSetFX(h, type, priority);
  EXPECT_NE(fx, 0u);
  setup(fx);
  auto out = decodeAll(h);
  BASS_StreamFree(h);
  return out;
}

}  // namespace

TEST(AudioFx, ParametersReadBackAsSet) {
  const auto path = writeWav("fx_params.wav", sine(440, 0.2));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  {
    const HFX fx = BASS_ChannelSetFX(h, BASS_FX_DX8_REVERB, 0);
    BASS_DX8_REVERB r{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, &r));
    EXPECT_FLOAT_EQ(r.fReverbTime, 1000);
    EXPECT_FLOAT_EQ(r.fHighFreqRTRatio, 0.001f);
    r = {-3, -6, 1500, 0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &r));
    // A second, zeroed struct takes the values, so what is checked comes from the effect and not
    // from what the test wrote into r.
    BASS_DX8_REVERB back{};
    BASS_FXGetParameters(fx, &back);
    EXPECT_FLOAT_EQ(back.fReverbMix, -6);
    EXPECT_FLOAT_EQ(back.fReverbTime, 1500);
    r.fReverbTime = 99999;  // out of range: refused, the old values stay
    EXPECT_FALSE(BASS_FXSetParameters(fx, &r));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    BASS_FXGetParameters(fx, &back);
    EXPECT_FLOAT_EQ(back.fReverbTime, 1500);
  }
  {
    const HFX fx = BASS_ChannelSetFX(h, BASS_FX_BFX_COMPRESSOR2, 0);
    BASS_BFX_COMPRESSOR2 c{};
    ASSERT_TRUE(BASS_FXGetParameters(fx, &c));
    EXPECT_FLOAT_EQ(c.fGain, 5);
    EXPECT_FLOAT_EQ(c.fThreshold, -15);
    EXPECT_FLOAT_EQ(c.fRatio, 3);
    c.fRatio = 8;
    ASSERT_TRUE(BASS_FXSetParameters(fx, &c));
    BASS_BFX_COMPRESSOR2 back{};
    BASS_FXGetParameters(fx, &back);
    EXPECT_FLOAT_EQ(back.fRatio, 8);
  }
  {
    const HFX fx = BASS_ChannelSetFX(h, BASS_FX_BFX_PEAKEQ, 0);
    BASS_BFX_PEAKEQ q{};
    // lBand is an input to the get call as well: it selects the band whose values are filled in.
    q.lBand = 3;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &q));  // defaults before the band is set
    EXPECT_FLOAT_EQ(q.fCenter, 1000);
    EXPECT_EQ(q.lBand, 3);
    // One effect holds all seven bands, each with its own values. Band 5 gets a centre of 100 * (5
    // + 1) = 600 and a gain of 5 - 3 = 2, which are read back below to show that later bands did
    // not overwrite it.
    for (int band = 0; band < 7; ++band) {
      BASS_BFX_PEAKEQ p{
          band, 1.0f, 0.0f, 100.0f * (band + 1), static_cast<float>(band - 3), BASS_BFX_CHANALL};
      ASSERT_TRUE(BASS_FXSetParameters(fx, &p));
    }
    q = {};
    q.lBand = 5;
    ASSERT_TRUE(BASS_FXGetParameters(fx, &q));
    EXPECT_FLOAT_EQ(q.fCenter, 600);
    EXPECT_FLOAT_EQ(q.fGain, 2);
    ASSERT_TRUE(BASS_ChannelRemoveFX(h, fx));
    EXPECT_FALSE(BASS_FXGetParameters(fx, &q));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
  EXPECT_EQ(BASS_ChannelSetFX(h, 0x7777, 0), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
  BASS_StreamFree(h);
}

TEST(AudioFx, EffectsChangeTheSound) {
  const auto tone1k = sine(1000, 1.0, 0.1);
  const auto tone100 = sine(100, 1.0, 0.1);
  auto eq = [](HFX fx) {
    // 12 dB is a factor of 10^(12/20), about 3.98, so the 0.1 tone should peak near 0.398. The
    // quiet input keeps the boosted tone well below full scale.
    BASS_BFX_PEAKEQ p{0, 1.0f, 0.0f, 1000.0f, 12.0f, BASS_BFX_CHANALL};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &p));
  };
  // +12 dB at the centre, little change two octaves and more away.
  EXPECT_NEAR(peakOf(through(tone1k, BASS_FX_BFX_PEAKEQ, eq), 22050), 0.1 * std::pow(10, 12 / 20.0),
              0.02);
  EXPECT_NEAR(peakOf(through(tone100, BASS_FX_BFX_PEAKEQ, eq), 22050), 0.1, 0.015);

  auto vol = [](HFX fx) {
    BASS_BFX_VOLUME v{0, 0.5f};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &v));
  };
  EXPECT_NEAR(peakOf(through(tone1k, BASS_FX_BFX_VOLUME, vol), 22050), 0.05, 0.002);

  // A loud tone is pulled down towards the threshold, a quiet one only gets the make-up gain.
  auto comp = [](HFX fx) {
    // The threshold is -20 dB and the ratio 4:1 with no make-up gain. A full-scale tone is 20 dB
    // over, which ideally shrinks to 5 dB over, or about 0.18. The 0.05 tone lies near -26 dB,
    // under the threshold, and should pass unchanged.
    BASS_BFX_COMPRESSOR2 c{0, -20, 4, 5, 100, BASS_BFX_CHANALL};
    ASSERT_TRUE(BASS_FXSetParameters(fx, &c));
  };
  const double loud = peakOf(through(sine(1000, 1.0, 1.0), BASS_FX_BFX_COMPRESSOR2, comp), 22050);
  const double quiet = peakOf(through(sine(1000, 1.0, 0.05), BASS_FX_BFX_COMPRESSOR2, comp), 22050);
  EXPECT_LT(loud, 0.5);
  EXPECT_NEAR(quiet, 0.05, 0.01);

  // Reverb: a burst followed by silence leaves a tail.
  auto burst = sine(1000, 0.2, 0.5);
  // The burst ends at 0.2 s and zeros fill it up to one second. The peak is taken from 0.5 s on,
  // where the input is silent, so what is found there comes from the reverb at its default
  // settings.
  burst.resize(44100 * 2, 0.0f);
  const auto wet = through(burst, BASS_FX_DX8_REVERB, [](HFX) {});
  EXPECT_GT(peakOf(wet, 44100 / 2), 0.005);
}

namespace {
// Only looks at the samples and leaves them as they are. It reads the buffer as floats, which
// relies on BASS_CONFIG_FLOATDSP being on, and keeps the running peak in the float that user
// points to.
void peakSeen(HDSP, DWORD, void* buffer, DWORD length, void* user) {
  const auto* x = static_cast<const float*>(buffer);
  auto& peak = *static_cast<float*>(user);
  for (DWORD i = 0; i < length / sizeof(float); ++i) peak = std::max(peak, std::fabs(x[i]));
}
}  // namespace

// The channel's DSP volume: a gain of its own that VOL knows nothing of, ahead of the
// chain, and set before the first sample, in force from it.
TEST(AudioFx, TheDspVolumeHoldsFromTheFirstSampleAheadOfTheChain) {
  const std::vector<float> in = sine(440, 0.5, 0.4);
  const auto path = writeWav("dsp_volume.wav", in, 44100, 2, true);
  const HSTREAM h =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(h, 0u);
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  float seen = 0;
  ASSERT_NE(BASS_ChannelSetDSP(h, &peakSeen, &seen, 0), 0u);
  ASSERT_TRUE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOLDSP, 0.25f));
  // Negative, NaN and infinite gains are refused, and the read below shows that 0.25 is still in
  // force after them.
  for (float bad : {-1.0f, NAN, INFINITY})
    EXPECT_FALSE(BASS_ChannelSetAttribute(h, BASS_ATTRIB_VOLDSP, bad));
  float v = 0;
  ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOLDSP, &v));
  EXPECT_FLOAT_EQ(v, 0.25f);
  ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_VOL, &v));
  EXPECT_FLOAT_EQ(v, 1.0f) << "VOL is the sliders' own";
  const std::vector<float> out = decodeAll(h);
  BASS_StreamFree(h);
  // The setting is global to the library, so it is put back for the tests that run after this one.
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
  ASSERT_EQ(out.size(), in.size());
  // Starts at sample 0, so a gain that faded in or took hold a block late would fail here. The
  // message gives the frame number.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], 0.25f * in[i], 1e-6f) << i / 2;
  EXPECT_NEAR(seen, 0.1f, 1e-3f) << "the chain gets the levelled sound";
}
