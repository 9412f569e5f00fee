// Decoding MP3 and PCM files: exact lengths, exact seeks, resampling, sample formats.
#include "audio_test_util.h"

using namespace audiotest;

TEST(AudioDecode, Mp3HasExactLengthAndExactSeeks) {
  // A rising tone, so a sample's value tells where it is.
  std::vector<float> st(44100 * 3 * 2);
  // Here i counts frames: samples 2i and 2i + 1 are the left and right of one moment and carry the
  // same value.
  for (size_t i = 0; i < st.size() / 2; ++i)
    st[2 * i] = st[2 * i + 1] = static_cast<float>(0.4 * std::sin(2 * kPi * 300 * i / 44100.0));
  const auto path = writeMp3("decode_tone.mp3", st);
  const HSTREAM h =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  BASS_CHANNELINFO info{};
  BASS_ChannelGetInfo(h, &info);
  EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_MP3);
  // Three seconds are 132300 frames, or 1058400 bytes of stereo float. That is no multiple of the
  // 1152 samples in an MP3 frame, so equality needs the encoder's extra samples trimmed.
  EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), st.size() * 4);  // gapless: no padding
  // This is the reference for the seeks below, and it leaves the stream at its end, so the first
  // seek also has to revive a finished stream.
  const auto all = decodeAll(h);
  EXPECT_EQ(all.size(), st.size());

  // A seek lands on the same samples as decoding from the start.
  for (const size_t frame : {size_t{1}, size_t{44100}, size_t{100000}}) {
    SCOPED_TRACE(frame);
    // A frame is two floats, 8 bytes, so frame 44100 lies at byte 352800.
    ASSERT_TRUE(BASS_ChannelSetPosition(h, frame * 8, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), frame * 8);
    float buf[64 * 2];
    ASSERT_EQ(BASS_ChannelGetData(h, buf, BASS_DATA_FLOAT | sizeof buf), sizeof buf);
    // Frame n starts at index 2n of the full decode; the 128 values are 64 stereo frames.
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(buf[i], all[frame * 2 + i], 1e-4);
  }
  // 800 bytes are 100 frames past the end, which must be refused and not clamped.
  EXPECT_FALSE(BASS_ChannelSetPosition(h, st.size() * 4 + 800, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
  BASS_StreamFree(h);
}

TEST(AudioDecode, TruncatedMp3PlaysWhatIsThere) {
  const auto full = writeMp3("decode_full.mp3", sine(440, 2.0));
  std::FILE* f = std::fopen(full.c_str(), "rb");
  std::vector<char> bytes(200000);
  // The buffer only sets an upper limit; it is trimmed to the count fread returned.
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  // The cut is made by bytes, without regard to where an MP3 frame ends, so the last frame may be
  // incomplete.
  bytes.resize(bytes.size() / 2);
  const HSTREAM h = BASS_StreamCreateFile(1, bytes.data(), 0, bytes.size(),
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  const auto got = decodeAll(h);
  // The whole tone is 88200 frames, so half the bytes should give about 44100. The bounds are wide
  // because bytes and playing time are not exactly proportional.
  EXPECT_GT(got.size() / 2, 30000u);
  EXPECT_LT(got.size() / 2, 60000u);
  BASS_StreamFree(h);
}

TEST(AudioDecode, PcmFormatsComeOutAt44100Stereo) {
  struct Case {
    const char* name;
    int rate;
    int chans;
    bool isFloat;
  } cases[] = {{"pcm16_44k_stereo", 44100, 2, false},
               {"float_44k_stereo", 44100, 2, true},
               {"pcm16_48k_stereo", 48000, 2, false},
               {"pcm16_22k_mono", 22050, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto st = sine(500, 1.0, 0.5, c.rate);
    std::vector<float> frames;
    if (c.chans == 1) {
      // The generator returns interleaved stereo, so a mono file takes every second sample.
      for (size_t i = 0; i < st.size(); i += 2) frames.push_back(st[i]);
    } else {
      frames = st;
    }
    const auto path =
        writeWav(std::string("decode_") + c.name + ".wav", frames, c.rate, c.chans, c.isFloat);
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    EXPECT_EQ(info.ctype, c.isFloat ? BASS_CTYPE_STREAM_WAV_FLOAT : BASS_CTYPE_STREAM_WAV_PCM);
    // Each input lasts one second, so each must give about 44100 output frames whatever its own
    // rate; two frames are allowed for rounding in the resampler.
    EXPECT_NEAR(static_cast<double>(BASS_ChannelGetLength(h, BASS_POS_BYTE)) / 4, 44100, 2);
    // A 16-bit stream hands out 16-bit samples; both channels carry the tone.
    std::vector<short> pcm(44100 * 2);
    const DWORD got = BASS_ChannelGetData(h, pcm.data(), static_cast<DWORD>(pcm.size() * 2));
    EXPECT_NEAR(got / 4.0, 44100, 2);
    std::vector<float> asFloat(pcm.size());
    for (size_t i = 0; i < pcm.size(); ++i) asFloat[i] = pcm[i] / 32768.0f;
    EXPECT_NEAR(measureHz(asFloat, 100, 44000), 500.0, 0.5);
    short peak = 0;
    // Odd indexes are the right channel, so the mono file passes only if its single channel is
    // copied to both sides.
    for (size_t i = 1; i < pcm.size(); i += 2) peak = std::max(peak, pcm[i]);
    // Amplitude 0.5 is 16384 in 16-bit steps.
    EXPECT_NEAR(peak, 16384, 200);
    BASS_StreamFree(h);
  }
}

TEST(AudioDecode, SharedMp3Files) {
  QUORVEL_REQUIRE_TESTDATA();
  // Smallest complete VBR file: 6 frames of MPEG-1 layer 3.
  const auto path = quorvel::testing::testdataFile("mp3/sdlmixerx__notags.mp3").string();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "missing " << path;
  const HSTREAM h =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
  const QWORD len = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  EXPECT_GT(len, 0u);
  // The length announced before decoding must match what decoding delivers, in bytes of 4 per
  // sample.
  EXPECT_EQ(decodeAll(h).size() * 4, len);
  BASS_StreamFree(h);
  // The truncated-VBR cut: the length comes from the real stream, not the header.
  const auto cut = quorvel::testing::testdataFile("mp3/taglib__lame_vbr.mp3").string();
  if (std::filesystem::exists(cut)) {
    const HSTREAM c =
        BASS_StreamCreateFile(0, cut.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    // Refusing this file is accepted as well; the length is checked only if it opens.
    if (c) {
      EXPECT_LT(BASS_ChannelBytes2Seconds(c, BASS_ChannelGetLength(c, BASS_POS_BYTE)), 5.0);
      BASS_StreamFree(c);
    }
  }
}

// A 48 kHz backing keeps its top octave and does not fold what lies above 22.05 kHz
// back into the audible band.
TEST(AudioDecode, OtherRatesAreResampledBandLimited) {
  struct Case {
    double hz;
    double minDb, maxDb;  // output level relative to the input tone
  } cases[] = {{1000, -0.1, 0.1}, {18000, -0.5, 0.1}, {23000, -200, -40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    const auto path = writeWav("decode_48k_" + std::to_string(int(c.hz)) + ".wav",
                               sine(c.hz, 1.0, 0.5, 48000), 48000, 2, true);
    const HSTREAM h =
        BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    ASSERT_NE(h, 0u);
    const auto out = decodeAll(h);
    BASS_StreamFree(h);
    ASSERT_NEAR(out.size() / 2.0, 44100, 2);
    double sum = 0;
    size_t n = 0;
    // Skips 2000 frames at each end, where the tone's abrupt start and stop would disturb the
    // level. n counts samples of both channels.
    for (size_t i = 2 * 2000; i + 2 * 2000 < out.size(); ++i, ++n) sum += double(out[i]) * out[i];
    const double rms = std::sqrt(sum / double(n));
    // The reference is the RMS of a sine of amplitude 0.5, about 0.354, so an unchanged tone gives
    // 0 dB. The floor keeps the logarithm away from zero.
    const double db = 20 * std::log10(std::max(rms, 1e-12) / (0.5 / std::sqrt(2.0)));
    EXPECT_GE(db, c.minDb);
    EXPECT_LE(db, c.maxDb);
  }
}
