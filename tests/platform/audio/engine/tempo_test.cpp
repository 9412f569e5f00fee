// Tempo streams: pitch and tempo accuracy, positions on the source's timeline, BPM.
#include "audio_test_util.h"

using namespace audiotest;

namespace {

HSTREAM tempoOver(const std::string& path, DWORD flags = BASS_STREAM_DECODE) {
  const HSTREAM src =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  EXPECT_NE(src, 0u) << BASS_ErrorGetCode();
  const HSTREAM t = BASS_FX_TempoCreate(src, flags | BASS_FX_FREESOURCE);
  EXPECT_NE(t, 0u) << BASS_ErrorGetCode();
  return t;
}

}  // namespace

TEST(AudioTempo, PitchShiftKeepsTheToneInTune) {
  const auto path = writeWav("tempo_a440.wav", sine(440, 4.0));
  struct Case {
    float semitones;
  } cases[] = {{2}, {8}, {-8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.semitones);
    const HSTREAM t = tempoOver(path);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, c.semitones));
    float back = 0;
    BASS_ChannelGetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, &back);
    EXPECT_FLOAT_EQ(back, c.semitones);
    const auto out = decodeAll(t);
    // Same duration, and the tone moves by the interval: within 2 cents.
    EXPECT_NEAR(out.size() / 2.0, 4.0 * 44100, 44100 * 0.01);
    const double want = 440.0 * std::pow(2.0, c.semitones / 12.0);
    const double got = measureHz(out, 22050, out.size() / 2 - 22050);
    EXPECT_NEAR(1200.0 * std::log2(got / want), 0.0, 2.0) << got << " Hz for " << want;
    BASS_StreamFree(t);
  }
}

TEST(AudioTempo, TempoChangesDurationNotPitch) {
  const auto path = writeWav("tempo_10s.wav", sine(440, 10.0));
  struct Case {
    float percent;
  } cases[] = {{30}, {-20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    const HSTREAM t = tempoOver(path);
    ASSERT_TRUE(BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, c.percent));
    const double ratio = 1.0 + c.percent / 100.0;
    EXPECT_NEAR(BASS_FX_TempoGetRateRatio(t), ratio, 1e-6);
    const auto out = decodeAll(t);
    const double want = 10.0 * 44100 / ratio;
    EXPECT_NEAR(out.size() / 2.0, want, want * 0.002);
    EXPECT_NEAR(measureHz(out, 22050, out.size() / 2 - 22050), 440.0, 440.0 * 0.001);
    // At the end the position is the source's end.
    EXPECT_EQ(BASS_ChannelGetPosition(t, BASS_POS_BYTE), BASS_ChannelGetLength(t, BASS_POS_BYTE));
    BASS_StreamFree(t);
  }
}

// Lyrics light when the position reaches their time: the position must be where the
// audio coming out now was in the source, not some milliseconds behind it.
TEST(AudioTempo, ThePositionIsWhereTheAudioComingOutWasInTheSource) {
  constexpr int64_t kClick = 44100;
  std::vector<float> frames(44100 * 3 * 2, 0.0f);
  for (int64_t i = kClick; i < kClick + 20; ++i)
    frames[size_t(2 * i)] = frames[size_t(2 * i + 1)] = 0.9f;
  const auto path = writeWav("tempo_click.wav", frames, 44100, 2, true);
  struct Row {
    float tempo, pitch;
    double toleranceMs;  // a time stretch places a click within its overlap
  };
  for (const Row& r :
       {Row{0, 0, 0.1}, Row{10, 0, 8}, Row{-20, 0, 8}, Row{0, 2, 4}, Row{0, -3, 7}}) {
    SCOPED_TRACE(testing::Message() << "tempo " << r.tempo << " pitch " << r.pitch);
    const HSTREAM t = tempoOver(path);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, r.tempo);
    BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, r.pitch);
    std::vector<float> buf(512 * 2);
    double at = -1;  // the position reported where the click comes out
    while (at < 0) {
      const double before = double(BASS_ChannelGetPosition(t, BASS_POS_BYTE) / 8);
      const DWORD got = BASS_ChannelGetData(t, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT);
      ASSERT_NE(got, ~DWORD{0}) << "no click came out";
      for (size_t i = 0; i < got / 8 && at < 0; ++i)
        if (std::fabs(buf[2 * i]) > 0.3f) at = before + double(i) * (1 + r.tempo / 100.0);
    }
    EXPECT_NEAR((at - double(kClick)) / 44.1, 0.0, r.toleranceMs);
    BASS_StreamFree(t);
  }
}

TEST(AudioTempo, PositionsAreOnTheSourceTimeline) {
  const auto path = writeWav("tempo_pos.wav", sine(440, 6.0));
  const HSTREAM t = tempoOver(path);
  EXPECT_EQ(BASS_ChannelGetLength(t, BASS_POS_BYTE), 6u * 44100 * 8);  // float source
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 50);
  std::vector<float> buf(44100 * 2);
  // One second of output at +50% covers 1.5 s of the source.
  ASSERT_EQ(
      BASS_ChannelGetData(t, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4)),
      buf.size() * 4);
  const double sec = BASS_ChannelBytes2Seconds(t, BASS_ChannelGetPosition(t, BASS_POS_BYTE));
  EXPECT_NEAR(sec, 1.5, 0.05);
  // A seek is in source bytes too.
  ASSERT_TRUE(BASS_ChannelSetPosition(t, BASS_ChannelSeconds2Bytes(t, 4.0), BASS_POS_BYTE));
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(t, BASS_ChannelGetPosition(t, BASS_POS_BYTE)), 4.0, 0.01);
  const auto rest = decodeAll(t);
  EXPECT_NEAR(rest.size() / 2.0, 2.0 * 44100 / 1.5, 44100 * 0.01);
  // Freeing the tempo stream freed its source (FREESOURCE): nothing else to free.
  BASS_StreamFree(t);
}

TEST(AudioTempo, BpmOfAClickTrack) {
  // 100 BPM: a 50 ms burst of fading noise every 0.6 s for 30 s.
  std::vector<float> st(44100 * 30 * 2, 0.0f);
  uint32_t seed = 12345;
  for (size_t beat = 0; beat * 26460 < st.size() / 2; ++beat) {
    for (size_t i = 0; i < 2205; ++i) {
      seed = seed * 1664525u + 1013904223u;
      const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
      st[2 * (beat * 26460 + i)] = st[2 * (beat * 26460 + i) + 1] =
          0.8f * noise * (1.0f - i / 2205.0f);
    }
  }
  const auto path = writeWav("tempo_click100.wav", st);
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  ASSERT_NE(h, 0u);
  int calls = 0;
  auto progress = [](DWORD, float, void* u) { ++*static_cast<int*>(u); };
  const float bpm = BASS_FX_BPM_DecodeGet(h, 0, 30, 0, 0x10003, progress, &calls);
  EXPECT_NEAR(bpm, 100.0, 1.0);
  EXPECT_GT(calls, 0);
  // Flags 0x10000: the channel was freed when detection ended.
  EXPECT_FALSE(BASS_StreamFree(h));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}
