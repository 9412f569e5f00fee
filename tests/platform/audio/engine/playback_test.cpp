// Playing through the (null) output: heard positions, syncs, pause, DSP chains, metering,
// and a device that fails while playing.
#include <atomic>

#include "audio_test_util.h"
#include "platform/audio/engine/testing.h"

using namespace audiotest;

namespace {

// Filled by logSync, possibly on another thread, while the test polls it. caller is taken where
// the log is built, so the log must be created on the test's own thread.
struct SyncLog {
  std::atomic<int> count{0};
  std::atomic<DWORD> channel{0};
  std::atomic<bool> otherThread{false};
  std::thread::id caller = std::this_thread::get_id();
  std::chrono::steady_clock::time_point when;
};

void logSync(HSYNC, DWORD channel, DWORD, void* user) {
  auto* l = static_cast<SyncLog*>(user);
  l->channel = channel;
  l->otherThread = std::this_thread::get_id() != l->caller;
  l->when = std::chrono::steady_clock::now();
  // Raised last on purpose: when is not atomic, and a test that has seen count go up can then read
  // it without a race.
  ++l->count;
}

}  // namespace

TEST(AudioPlayback, HeardPositionAndEndSync) {
  NullDevice dev;
  const auto path = writeWav("play_1s.wav", sine(440, 1.0));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  SyncLog log;
  // Without BASS_SYNC_MIXTIME the callback is due when the end is heard. The log is on the stack,
  // so the channel has to be freed before the test returns.
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_END, 0, logSync, &log), 0u);
  // Taken before the play call, so the time the device needs to start can make the heard position
  // lag this clock but not lead it.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  // The position is what is being heard, not what has been rendered ahead.
  const double heard = BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE));
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Rendered-ahead audio would put it ~70 ms past the clock; scheduling can only lag it.
  EXPECT_LT(heard, elapsed + 0.02);
  EXPECT_GT(heard, elapsed - 0.08);
  ASSERT_TRUE(waitFor([&] { return log.count > 0; }, 3000));
  const double endAt = std::chrono::duration<double>(log.when - start).count();
  // When the end is heard, not when it is rendered (~70 ms earlier).
  EXPECT_GT(endAt, 0.98);
  EXPECT_LT(endAt, 1.2);
  EXPECT_EQ(log.channel.load(), h);
  EXPECT_TRUE(log.otherThread);
  EXPECT_EQ(log.count.load(), 1);
  // The end sync may arrive slightly before the channel's state changes, hence a short wait
  // instead of a direct check.
  EXPECT_TRUE(waitFor([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, 500));
  // After the end the position rests on the exact length: 44100 frames of 4 bytes, 176400.
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), 44100u * 4);
  BASS_StreamFree(h);
}

TEST(AudioPlayback, PauseFreezesThePosition) {
  NullDevice dev;
  const auto path = writeWav("play_pause.wav", sine(440, 3.0));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(BASS_ChannelPause(h));
  EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // what was rendered ahead drains
  const QWORD p1 = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), p1);
  // The wide margin takes in a late wake-up of this thread and the delay of the output.
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, p1), 0.3, 0.12);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_GT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), p1);
  // A decoding channel is pulled by its caller and does not play, so there is nothing to pause.
  EXPECT_FALSE(BASS_ChannelPause(BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE)));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
  BASS_StreamFree(h);
}

TEST(AudioPlayback, MixTimeSyncsFireAtTheExactSample) {
  const auto path = writeWav("play_postime.wav", sine(440, 1.0));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  // Plain integers are enough, because mix-time callbacks on a decoding channel run inside the
  // call that this test makes.
  struct Hit {
    QWORD pos = 0;
    DWORD handle = 0;
    int n = 0;
  };
  Hit pos, setpos;
  auto atPos = [](HSYNC, DWORD ch, DWORD, void* u) {
    auto* hit = static_cast<Hit*>(u);
    // Asked from within the callback, the position must be the sync's own sample, not the end of
    // the block being decoded.
    hit->pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
    ++hit->n;
  };
  // Frame 12345 is byte 49380 of this 16-bit stereo stream, well inside the single read of 40000
  // frames below.
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 12345 * 4, atPos, &pos), 0u);
  ASSERT_NE(BASS_ChannelSetSync(h, BASS_SYNC_SETPOS | BASS_SYNC_MIXTIME, 0, atPos, &setpos), 0u);
  std::vector<short> buf(40000 * 2);
  ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), static_cast<DWORD>(buf.size() * 2)), buf.size() * 2);
  EXPECT_EQ(pos.n, 1);
  EXPECT_EQ(pos.pos, 12345u * 4);
  // Frame 1000 lies before the position sync, so decoding on from here crosses frame 12345 a
  // second time.
  ASSERT_TRUE(BASS_ChannelSetPosition(h, 1000 * 4, BASS_POS_BYTE));
  EXPECT_EQ(setpos.n, 1);
  EXPECT_EQ(setpos.pos, 1000u * 4);
  decodeAll(h);
  EXPECT_EQ(pos.n, 2);  // played through the position again after the seek back
  Hit freed;
  auto onFree = [](HSYNC, DWORD, DWORD, void* u) { ++static_cast<Hit*>(u)->n; };
  BASS_ChannelSetSync(h, BASS_SYNC_FREE, 0, onFree, &freed);
  BASS_StreamFree(h);
  // The free sync has run by the time BASS_StreamFree returns, so the count can be read at once.
  EXPECT_EQ(freed.n, 1);
}

TEST(AudioPlayback, PlayingTempoStreamReportsSourcePositions) {
  NullDevice dev;
  const auto path = writeWav("play_tempo.wav", sine(440, 4.0));
  const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  // The source must be a decoding channel, while the tempo stream is made without that flag
  // because it is the one that plays.
  const HSTREAM t = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE | BASS_SAMPLE_LOOP);
  ASSERT_NE(t, 0u);
  // The value is a percentage: +50 moves through the source 1.5 times as fast, so 0.6 s of
  // listening covers about 0.9 s of it.
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 50);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(BASS_ChannelPlay(t, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const double heard = BASS_ChannelBytes2Seconds(t, BASS_ChannelGetPosition(t, BASS_POS_BYTE));
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The source's timeline, as heard (not as rendered ahead).
  EXPECT_LT(heard, 1.5 * elapsed + 0.03);
  EXPECT_GT(heard, 1.5 * elapsed - 0.12);
  BASS_StreamFree(t);
  EXPECT_FALSE(BASS_StreamFree(src));  // went with the tempo stream
}

// A song package plays its tracks as decoding sources of one playing mixer, and its lyrics
// follow a track's position: that must be what is heard, as for a playing channel.
TEST(AudioPlayback, SourcesOfAPlayingMixerReportWhatIsHeard) {
  NullDevice dev;
  const auto path = writeWav("play_mixer_source.wav", sine(440, 6.0));
  // Made without BASS_STREAM_DECODE, the mixer itself plays and pulls its decoding sources from
  // the playback side.
  const HSTREAM mixer = BASS_Mixer_StreamCreate(44100, 2, BASS_MIXER_END);
  HSTREAM plain = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  const HSTREAM fast =
      BASS_FX_TempoCreate(BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE),
                          BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  ASSERT_NE(fast, 0u);
  BASS_ChannelSetAttribute(fast, BASS_ATTRIB_TEMPO, 50);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, plain, 0));
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, fast, 0));
  auto seconds = [](DWORD h) {
    return BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, BASS_POS_BYTE));
  };
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_TRUE(BASS_ChannelPlay(mixer, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  struct Row {
    const char* what;
    HSTREAM h;
    double rate;
  };
  for (const Row& r : {Row{"file source", plain, 1.0}, Row{"tempo source at +50 %", fast, 1.5}}) {
    SCOPED_TRACE(r.what);
    // The clock is read on both sides of the position, which belongs to some moment in between.
    // The upper bound uses the later reading and the lower bound the earlier, so a pause of this
    // thread between them does not fail the test.
    const double before = elapsed();
    const double heard = seconds(r.h);
    const double after = elapsed();
    // Rendered ahead, it would be ~70 ms (times the rate) past the clock.
    EXPECT_LT(heard, r.rate * after + 0.02);
    EXPECT_GT(heard, r.rate * before - 0.12);
  }

  // Moved while it plays: the new place at once, then on from there as it is heard.
  ASSERT_TRUE(BASS_ChannelSetPosition(plain, BASS_ChannelSeconds2Bytes(plain, 3.0), BASS_POS_BYTE));
  // The new place has to be reported although older audio may still be on its way out. The
  // tolerance of 0.1 ms is about 4 frames.
  EXPECT_NEAR(seconds(plain), 3.0, 1e-4);
  const double movedAt = elapsed();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double since = elapsed() - movedAt;
  EXPECT_LT(seconds(plain), 3.0 + since + 0.02);
  EXPECT_GT(seconds(plain), 3.0 + since - 0.12);

  // Pulled by its caller once the mixer lets go of it, its position is the decoding one.
  BASS_StreamFree(mixer);
  // Read after the mixer is gone, so it is the starting point for the caller's own read.
  const double left = seconds(plain);
  std::vector<float> buf(4410 * 2);
  // The source was opened as 16-bit, but BASS_DATA_FLOAT asks for floats, so the length is 4 bytes
  // a sample: 35280 for 4410 frames.
  ASSERT_EQ(BASS_ChannelGetData(plain, buf.data(), DWORD(buf.size() * 4) | BASS_DATA_FLOAT),
            buf.size() * 4);
  // 4410 frames are 0.1 s; the bound of 0.099 leaves 1 ms for rounding.
  EXPECT_GT(seconds(plain), left + 0.099);
  BASS_StreamFree(plain);
  BASS_StreamFree(fast);
}

TEST(AudioPlayback, DspChainOrderAndSampleFormat) {
  // A constant signal makes each check independent of which frame is looked at, so the second read
  // can expect a plain 0.5 again.
  const auto path = writeWav("play_dsp.wav", std::vector<float>(2000 * 2, 0.5f));
  struct Seen {
    std::vector<int> order;
    float firstFloat = 0;
    short firstShort = 0;
  } seen;
  for (const bool floatDsp : {true, false}) {
    SCOPED_TRACE(floatDsp);
    // Chosen before the stream and its DSPs exist, and read again inside both callbacks to pick
    // the sample type.
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, floatDsp ? 1 : 0);
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    seen = {};
    // Notes the first sample as it arrives. Since high has run by then, the value shows both the
    // order and the format of the block.
    auto low = [](HDSP, DWORD, void* b, DWORD, void* u) {
      auto* s = static_cast<Seen*>(u);
      s->order.push_back(0);
      if (BASS_GetConfig(BASS_CONFIG_FLOATDSP)) {
        s->firstFloat = static_cast<float*>(b)[0];
      } else {
        s->firstShort = static_cast<short*>(b)[0];
      }
    };
    auto high = [](HDSP, DWORD, void* b, DWORD len, void* u) {
      static_cast<Seen*>(u)->order.push_back(9);
      // Halve the block in its own format.
      if (BASS_GetConfig(BASS_CONFIG_FLOATDSP)) {
        for (DWORD i = 0; i < len / 4; ++i) static_cast<float*>(b)[i] *= 0.5f;
      } else {
        for (DWORD i = 0; i < len / 2; ++i) static_cast<short*>(b)[i] /= 2;
      }
    };
    // The low priority is added first, so an engine that ran DSPs in the order of adding would
    // fail the order check.
    ASSERT_NE(BASS_ChannelSetDSP(h, low, &seen, 0), 0u);
    const HDSP hi = BASS_ChannelSetDSP(h, high, &seen, 9);
    float out[100 * 2];
    BASS_ChannelGetData(h, out, BASS_DATA_FLOAT | sizeof out);
    // Each DSP must have run exactly once for this read of 100 frames.
    ASSERT_EQ(seen.order.size(), 2u);
    EXPECT_EQ(seen.order[0], 9);  // higher priority first
    if (floatDsp) {
      EXPECT_NEAR(seen.firstFloat, 0.25f, 1e-3);
    } else {
      // 0.5 is about 16384 as a short, and halved 8192; the margin of 2 covers the rounding of the
      // file and the division.
      EXPECT_NEAR(seen.firstShort, 8192, 2);
    }
    // The caller gets floats in both modes, whatever format the DSPs worked in.
    EXPECT_NEAR(out[0], 0.25f, 1e-3);
    ASSERT_TRUE(BASS_ChannelRemoveDSP(h, hi));
    // The handle was used up by the first removal, so a second one must fail.
    EXPECT_FALSE(BASS_ChannelRemoveDSP(h, hi));
    BASS_ChannelGetData(h, out, BASS_DATA_FLOAT | sizeof out);
    EXPECT_NEAR(out[0], 0.5f, 1e-3);
    BASS_StreamFree(h);
  }
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
}

TEST(AudioPlayback, LevelAndSpectrumOfWhatIsHeard) {
  NullDevice dev;
  const auto path = writeWav("play_1k.wav", sine(1000, 2.0, 0.5));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
  EXPECT_EQ(BASS_ChannelGetLevel(h), 0xFFFFFFFFu);  // not playing
  BASS_ChannelPlay(h, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const DWORD level = BASS_ChannelGetLevel(h);
  // The low word is the left channel and the high word the right, with 32768 as full scale: a sine
  // of 0.5 peaks at 16384.
  EXPECT_NEAR(level & 0xffff, 16384, 300);
  EXPECT_NEAR(level >> 16, 16384, 300);
  // A 2048-point transform yields 1024 magnitudes, the lower half of the spectrum.
  std::vector<float> fft(1024);
  ASSERT_NE(BASS_ChannelGetData(h, fft.data(), BASS_DATA_FFT2048), 0xFFFFFFFFu);
  const auto peak = std::max_element(fft.begin(), fft.end()) - fft.begin();
  // Each bin is 44100 / 2048, about 21.5 Hz wide, so 1000 Hz falls at 46.4 and the peak belongs in
  // bin 46 or 47.
  EXPECT_NEAR(static_cast<double>(peak), 1000.0 * 2048 / 44100, 1.0);
  EXPECT_GT(fft[static_cast<size_t>(peak)], 0.3f);
  BASS_StreamFree(h);
}

TEST(AudioPlayback, AFailingDeviceStopsTheChannel) {
  NullDevice dev;
  const auto path = writeWav("play_fail.wav", sine(440, 5.0));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
  SyncLog log;
  // Set at 4 s, far beyond the 100 ms played, so a sync is still waiting when the device fails.
  BASS_ChannelSetSync(h, BASS_SYNC_POS, 44100 * 4 * 4, logSync, &log);
  ASSERT_TRUE(BASS_ChannelPlay(h, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  quorvel::audio::testing::failOutputDevice();
  EXPECT_TRUE(waitFor([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, 500));
  // The failed device cannot be started again through this channel, and the caller has to learn
  // that from the return value and the error code.
  EXPECT_FALSE(BASS_ChannelPlay(h, 0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_START);
  // Still usable: positions answer, freeing works, and nothing hangs at BASS_Free.
  EXPECT_NE(BASS_ChannelGetPosition(h, BASS_POS_BYTE), ~QWORD{0});
  EXPECT_TRUE(BASS_StreamFree(h));
}

TEST(AudioPlayback, ACallbackMayFreeItsOwnChannel) {
  const auto path = writeWav("play_selffree.wav", sine(440, 0.2));
  auto freeIt = [](HSYNC, DWORD ch, DWORD, void*) { BASS_StreamFree(ch); };
  auto freeInDsp = [](HDSP, DWORD ch, void*, DWORD, void*) { BASS_StreamFree(ch); };
  // Covers a free from a sync and one from a DSP, both while BASS_ChannelGetData is still at work
  // on that same channel.
  for (const bool inDsp : {false, true}) {
    SCOPED_TRACE(inDsp);
    const HSTREAM h =
        BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
    if (inDsp) {
      BASS_ChannelSetDSP(h, freeInDsp, nullptr, 0);
    } else {
      // Frame 1000, at 8 bytes a frame, lies inside the first read of 4096 frames, so the channel
      // is freed partway through it.
      BASS_ChannelSetSync(h, BASS_SYNC_POS | BASS_SYNC_MIXTIME, 1000 * 8, freeIt, nullptr);
    }
    std::vector<float> buf(4096 * 2);
    BASS_ChannelGetData(h, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4));
    // The file holds 8820 frames and at most 4096 were read, so this failure comes from the freed
    // handle and not from the end of the data.
    EXPECT_EQ(BASS_ChannelGetData(h, buf.data(), BASS_DATA_FLOAT | 64), 0xFFFFFFFFu);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  }
}
