// Mixers and the WAV writer.
#include <cstring>
#include <limits>

#include "audio_test_util.h"

using namespace audiotest;

namespace {
// Interleaved stereo with one value throughout, so the expected mix at a frame is the sum of the
// levels of the sources still playing there, whatever the exact position.
std::vector<float> constant(float v, double seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * 44100) * 2, v);
}
// BASSmix takes only decoding channels as sources, hence the decode flag. Float samples keep
// 16-bit rounding out of the sums.
HSTREAM decodeFloat(const std::string& path) {
  return BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
}
}  // namespace

TEST(AudioMixer, SumsSourcesAtTheirVolumeAndEndsWithThem) {
  const auto a = writeWav("mix_a.wav", constant(0.25f, 1.0), 44100, 2, true);
  const auto b = writeWav("mix_b.wav", constant(0.1f, 2.0), 44100, 2, true);
  const HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_MIXER_END);
  ASSERT_NE(mixer, 0u);
  // The tempo stream wraps a decoding stream whose handle is not kept. BASS_FX_FREESOURCE hands
  // that inner stream over, so freeing sb at the end frees both.
  const HSTREAM sa = decodeFloat(a),
                sb = BASS_FX_TempoCreate(decodeFloat(b), BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sa, 0));
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sb, 0));
  EXPECT_FALSE(BASS_Mixer_StreamAddChannel(mixer, sa, 0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  BASS_ChannelSetAttribute(sa, BASS_ATTRIB_VOL, 0.5f);
  // 16-bit out of a non-float mixer, in 20000-byte reads like a mixdown loop.
  std::vector<short> all;
  // 5000 stereo frames of 16-bit samples are exactly the 20000 bytes asked for below, so the read
  // size and this buffer must change together.
  std::vector<short> buf(5000 * 2);
  while (BASS_ChannelIsActive(mixer) == BASS_ACTIVE_PLAYING) {
    const DWORD got = BASS_ChannelGetData(mixer, buf.data(), 20000);
    // All bits set is the error return and not a byte count, so it must be caught before got is
    // used as a length.
    if (got == 0xFFFFFFFF) break;
    all.insert(all.end(), buf.begin(), buf.begin() + got / 2);
    if (all.size() == 44100 * 2) {
      EXPECT_EQ(BASS_ChannelGetPosition(sa, BASS_POS_BYTE), 44100u * 8);  // sources move with it
    }
  }
  EXPECT_NEAR(all.size() / 2.0, 2.0 * 44100, 1100);  // the tempo stream ends within a few ms
  // At frame 1000 both sources sound: 0.25 at volume 0.5 gives 0.125, plus 0.1 makes 0.225, about
  // 7373 in 16 bits. Frame 60000 is past the first source's 44100 frames, which leaves 0.1, about
  // 3277.
  EXPECT_NEAR(all[2 * 1000], (0.125 + 0.1) * 32767, 40);
  EXPECT_NEAR(all[2 * 60000], 0.1 * 32767, 40);
  EXPECT_EQ(BASS_ChannelIsActive(mixer), BASS_ACTIVE_STOPPED);
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(mixer, BASS_ChannelGetPosition(mixer, BASS_POS_BYTE)), 2.0,
              0.03);
  // The mixer is freed before its sources, so they are no longer in use when they go. They were
  // added without an autofree flag and need freeing themselves.
  BASS_StreamFree(mixer);
  BASS_StreamFree(sa);
  BASS_StreamFree(sb);
}

// A package sought back after its voice track ended hears the voice again.
TEST(AudioMixer, ASourceThatEndedPlaysAgainWhenMovedBack) {
  const auto a = writeWav("mix_ends_first.wav", constant(0.25f, 0.5), 44100, 2, true);
  const auto b = writeWav("mix_ends_last.wav", constant(0.1f, 2.0), 44100, 2, true);
  const HSTREAM mixer =
      BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_MIXER_END | BASS_SAMPLE_FLOAT);
  const HSTREAM sa = decodeFloat(a), sb = decodeFloat(b);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sa, 0));
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sb, 0));
  std::vector<float> buf(44100 * 2);
  // One full second is read. The short source ends at frame 22050, so frame 30000 holds the long
  // one alone, and that one keeps the mixer from ending.
  ASSERT_EQ(BASS_ChannelGetData(mixer, buf.data(), DWORD(buf.size() * 4)), buf.size() * 4);
  EXPECT_NEAR(buf[2 * 30000], 0.1f, 1e-6) << "the short source has ended";
  // The sources are moved themselves, and neither is added to the mixer again. The next read must
  // bring back the ended one: 0.25 + 0.1 = 0.35 at frame 100.
  for (const HSTREAM s : {sa, sb}) ASSERT_TRUE(BASS_ChannelSetPosition(s, 0, BASS_POS_BYTE));
  ASSERT_EQ(BASS_ChannelGetData(mixer, buf.data(), 4410 * 8), 4410u * 8);
  EXPECT_NEAR(buf[2 * 100], 0.35f, 1e-6) << "both sources sound again";
  decodeAll(mixer);
  EXPECT_EQ(BASS_ChannelIsActive(mixer), BASS_ACTIVE_STOPPED) << "and it ends with the last";
  BASS_StreamFree(mixer);
  BASS_StreamFree(sa);
  BASS_StreamFree(sb);
}

// A silent track that lasts longer than those heard (a package's source song) is mixed
// but does not keep the mix going.
TEST(AudioMixer, ASourceThatDoesNotHoldTheMixerSoundsButTheMixEndsWithTheOthers) {
  const auto a = writeWav("hold_short.wav", constant(0.25f, 0.5), 44100, 2, true);
  const auto b = writeWav("hold_long.wav", constant(0.1f, 2.0), 44100, 2, true);
  // Serves both as the flag value and as the mask that limits a change to this one flag.
  constexpr DWORD kNo = BASS_MIXER_CHAN_NOHOLD;
  struct Case {
    DWORD a, b;
    // The first source lasts 0.5 s and the second 2 s. A mix ends with the longest source that
    // holds it. In the last case no source holds it, and it runs until the longest has ended
    // instead of stopping at once.
    double seconds;
  } cases[] = {{0, kNo, 0.5}, {kNo, 0, 2.0}, {0, 0, 2.0}, {kNo, kNo, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " " << c.b);
    const HSTREAM mixer =
        BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_MIXER_END | BASS_SAMPLE_FLOAT);
    const HSTREAM sa = decodeFloat(a), sb = decodeFloat(b);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sa, 0));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, sb, 0));
    // Set after the sources are added, as a mix sets them when it starts.
    EXPECT_EQ(BASS_Mixer_ChannelFlags(sa, c.a, kNo), c.a);
    EXPECT_EQ(BASS_Mixer_ChannelFlags(sb, c.b, kNo), c.b);
    EXPECT_EQ(BASS_Mixer_ChannelFlags(sb, 0, 0), c.b) << "an empty mask only reads";
    std::vector<float> head(4410 * 2);
    ASSERT_EQ(BASS_ChannelGetData(mixer, head.data(), DWORD(head.size() * 4)), head.size() * 4);
    EXPECT_NEAR(head[2 * 100], 0.35f, 1e-6) << "both sound";
    // The frames already read into head count towards the length too: in the first case 4410 +
    // 17640 = 22050 frames, which is 0.5 s.
    const size_t rest = decodeAll(mixer).size() / 2;
    EXPECT_NEAR(double(4410 + rest) / 44100, c.seconds, 0.001);
    BASS_StreamFree(mixer);
    BASS_StreamFree(sa);
    BASS_StreamFree(sb);
  }
  // An unknown handle returns all bits set, which differs from 0, the valid answer for a source
  // with no flags.
  EXPECT_EQ(BASS_Mixer_ChannelFlags(0xDEAD, kNo, kNo), ~DWORD{0});
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST(AudioMixer, NonstopKeepsASilentMixerRunning) {
  const auto a = writeWav("mix_short.wav", constant(0.3f, 0.1), 44100, 2, true);
  const HSTREAM mixer = BASS_Mixer_StreamCreate(
      44100, 2, BASS_STREAM_DECODE | BASS_MIXER_NONSTOP | BASS_SAMPLE_FLOAT);
  const HSTREAM s = decodeFloat(a);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, s, 0));
  std::vector<float> buf(44100 * 2);
  // The source has only 4410 frames, yet the read must return the full second. The mixer fills the
  // rest with zeros, as frame 20000 shows, and still counts as playing afterwards.
  ASSERT_EQ(BASS_ChannelGetData(mixer, buf.data(), static_cast<DWORD>(buf.size() * 4)),
            buf.size() * 4);
  EXPECT_FLOAT_EQ(buf[2 * 100], 0.3f);
  EXPECT_FLOAT_EQ(buf[2 * 20000], 0.0f);
  EXPECT_EQ(BASS_ChannelIsActive(mixer), BASS_ACTIVE_PLAYING);
  EXPECT_FALSE(
      BASS_Mixer_StreamAddChannel(mixer, BASS_StreamCreate(44100, 2, 0, nullptr, nullptr), 0));
  BASS_StreamFree(mixer);
  BASS_StreamFree(s);
}

TEST(AudioEncode, WritesExactlyWhatTheChannelDelivers) {
  const auto src = writeWav("enc_src.wav", sine(440, 1.0, 0.8));
  const auto out = (quorvel::testing::artifactsDir() / "enc_out.wav").string();
  const HSTREAM h = BASS_StreamCreateFile(0, src.c_str(), 0, 0, BASS_STREAM_DECODE);
  // A DSP before the writer: the file holds the processed samples.
  auto halve = [](HDSP, DWORD, void* b, DWORD len, void*) {
    // The source is 16-bit, but with BASS_CONFIG_FLOATDSP on the callback is given floats, so len
    // / 4 is the sample count.
    for (DWORD i = 0; i < len / 4; ++i) static_cast<float*>(b)[i] *= 0.5f;
  };
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  BASS_ChannelSetDSP(h, halve, nullptr, 0);
  ASSERT_NE(
      BASS_Encode_Start(h, out.c_str(), BASS_ENCODE_PCM | BASS_ENCODE_FP_16BIT, nullptr, nullptr),
      0u);
  std::vector<short> delivered, buf(3000 * 2);
  // Pulling the data is what drives the writer: it gets the samples as this loop decodes them. The
  // loop ends on the error value returned once the stream is finished.
  for (DWORD got; (got = BASS_ChannelGetData(h, buf.data(), static_cast<DWORD>(buf.size() * 2))) !=
                  0xFFFFFFFF;)
    delivered.insert(delivered.end(), buf.begin(), buf.begin() + got / 2);
  // The writer is stopped before the file is read back, so that the header carries the final
  // length.
  ASSERT_TRUE(BASS_Encode_Stop(h));
  ASSERT_TRUE(BASS_StreamFree(h));
  const auto w = readWav(out);
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::vector<short> pcm = w.pcm16();
  ASSERT_EQ(pcm.size(), 44100u * 2);
  EXPECT_EQ(pcm, delivered);
  const auto peak = *std::max_element(pcm.begin(), pcm.end());
  // The tone's 0.8 is halved by the DSP to 0.4, about 13107. A writer placed ahead of the DSP
  // would show a peak near 26214.
  EXPECT_NEAR(peak, 0.4 * 32767, 40);
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
}

TEST(AudioEncode, PlayingChannelAndFreeingFinalisesTheFile) {
  NullDevice dev;
  const auto src = writeWav("enc_play_src.wav", sine(440, 0.5));
  const auto out = (quorvel::testing::artifactsDir() / "enc_play.wav").string();
  const HSTREAM h = BASS_StreamCreateFile(0, src.c_str(), 0, 0, 0);
  ASSERT_NE(BASS_Encode_Start(h, out.c_str(), 68, nullptr, nullptr), 0u);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  ASSERT_TRUE(waitFor([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, 3000));
  ASSERT_TRUE(BASS_StreamFree(h));  // stops the writer; the header is right
  const std::vector<short> pcm = readWav(out).pcm16();
  EXPECT_EQ(pcm.size(), 22050u * 2);
  // The 16-bit values are not scaled back to the range -1 to 1, as the frequency does not depend
  // on the level.
  EXPECT_NEAR(measureHz(std::vector<float>(pcm.begin(), pcm.end()), 0, 22050), 440.0, 0.5);
  EXPECT_FALSE(BASS_Encode_Stop(h));
  // A folder that does not exist: a clear error, no handle.
  EXPECT_EQ(BASS_Encode_Start(BASS_StreamCreateFile(0, src.c_str(), 0, 0, 0),
                              "/nonexistent/dir/x.wav", 68, nullptr, nullptr),
            0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST(AudioEncode, Pcm16RoundsTiesToEvenClipsAndWritesNanAsSilence) {
  // Every rounding case at both ends, halves included, and values past full scale.
  std::vector<float> in;
  // The first value of each pair lands on a whole 16-bit step and the second halfway between two.
  // The range runs past 32767 on both sides, so clipping is covered as well.
  for (int k = -33000; k <= 33000; ++k) {
    in.push_back(static_cast<float>(k) / 32767.0f);
    in.push_back((static_cast<float>(k) + 0.5f) / 32767.0f);
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (float v : {1.0f, -1.0f, 1.5f, -7.0f, inf, -inf, std::nanf(""), -0.0f, 1e-30f})
    in.push_back(v);
  in.push_back(0.25f);  // an odd count: the tail after the vector blocks
  // The read position of the stream callback. It points to the input without copying it, so both
  // must outlive the stream.
  struct Feed {
    const std::vector<float>* in;
    size_t at = 0;
  } feed{&in};
  auto proc = [](HSTREAM, void* buf, DWORD len, void* user) -> DWORD {
    auto* f = static_cast<Feed*>(user);
    // Takes what was asked for or what is left, whichever is smaller, so the copy stays inside the
    // input.
    const size_t n = std::min<size_t>(len / 4, f->in->size() - f->at);
    std::memcpy(buf, f->in->data() + f->at, n * 4);
    f->at += n;
    // The top bit tells BASS that the stream ends here. It is combined with the byte count of the
    // last block, so that block is still played.
    return static_cast<DWORD>(n * 4) | (f->at == f->in->size() ? 0x80000000u : 0u);
  };
  std::vector<short> pcm;
  // With no file name given, the encoder hands its samples to this callback, which gathers them in
  // the vector passed as user.
  auto sink = [](HENCODE, DWORD, const void* b, DWORD len, void* user) {
    auto* v = static_cast<std::vector<short>*>(user);
    const auto* s = static_cast<const short*>(b);
    v->insert(v->end(), s, s + len / 2);
  };
  const HSTREAM h =
      BASS_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, proc, &feed);
  ASSERT_NE(BASS_Encode_Start(h, nullptr, BASS_ENCODE_PCM, sink, &pcm), 0u);
  // 777 frames are 1554 samples, a multiple of neither 4 nor 8, so vector code working on a full
  // read has a tail left over.
  std::vector<float> buf(777 * 2);
  // The decoded floats are thrown away. The loop only drives the encoder until the stream ends,
  // and the result is what sink collected.
  while (BASS_ChannelGetData(h, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4)) !=
         0xFFFFFFFF) {
  }
  BASS_StreamFree(h);
  const size_t whole = in.size() / 2 * 2;  // a stereo stream ends on a whole frame
  ASSERT_EQ(pcm.size(), whole);
  for (size_t i = 0; i < whole; ++i) {
    const float x = in[i];
    // A NaN is not equal to itself and becomes 0. The rest is clamped before scaling, so -7.0
    // gives -32767 and -32768 does not occur. In the default rounding mode lrint takes ties to
    // even: 0.5 becomes 0, while 1.5 and 2.5 both become 2.
    const short want =
        x == x ? static_cast<short>(std::lrint(std::clamp(x, -1.0f, 1.0f) * 32767.0f)) : 0;
    ASSERT_EQ(pcm[i], want) << "sample " << i << " = " << x;
  }
}
