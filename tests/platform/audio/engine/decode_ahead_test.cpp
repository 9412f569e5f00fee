// Tempo streams over a file decode it ahead on a worker thread: the samples, positions,
// seeks and ends must be those of decoding inline, and freeing must be safe at any time.
#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "audio_test_util.h"
#include "platform/audio/engine/testing.h"

using namespace audiotest;
namespace qa = quorvel::audio;

namespace {

// A tone with noise: a stretcher fed a frame out of place gives a different output.
std::vector<float> noisyTone(double seconds, int rate = 44100) {
  auto v = sine(330, seconds, 0.4, rate);
  uint32_t r = 12345;
  for (auto& s : v) {
    r = r * 1664525u + 1013904223u;
    s += static_cast<float>(static_cast<int32_t>(r) / 2147483648.0 * 0.1);
  }
  return v;
}

std::vector<char> fileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string writeBytes(const std::string& name, const std::vector<char>& bytes) {
  const auto path = (quorvel::testing::artifactsDir() / name).string();
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

struct Rendered {
  std::vector<float> samples;
  std::vector<QWORD> positions;  // channel facts, then tempo stream and source after each step
  std::vector<BOOL> seeks;
  int endError = 0;
};

// Pulls a tempo stream (+3 semitones, +10 %) to its end; with seeks along the way, once the
// stream has ended too, and one past the end that is refused.
Rendered render(const std::string& path, bool ahead, bool seeks) {
  qa::testing::setDecodeAhead(ahead);
  Rendered run;
  const HSTREAM src =
      BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
  EXPECT_NE(src, 0u) << path << ": " << BASS_ErrorGetCode();
  const HSTREAM t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  qa::testing::setDecodeAhead(true);
  if (!t) return run;
  // What the source says of itself passes through the wrapper.
  for (const HSTREAM h : {src, t}) {
    BASS_CHANNELINFO info{};
    BASS_ChannelGetInfo(h, &info);
    run.positions.insert(run.positions.end(), {info.ctype, info.freq, info.chans, info.origres,
                                               BASS_ChannelGetLength(h, BASS_POS_BYTE)});
  }
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO_PITCH, 3);
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 10);
  const QWORD len = BASS_ChannelGetLength(t, BASS_POS_BYTE);
  std::vector<float> buf(3001 * 2);
  auto seek = [&](double sec) {
    run.seeks.push_back(
        BASS_ChannelSetPosition(t, BASS_ChannelSeconds2Bytes(t, sec), BASS_POS_BYTE));
  };
  auto pull = [&](int steps) {
    for (int i = 0; i < steps; ++i) {
      const DWORD got =
          BASS_ChannelGetData(t, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4));
      if (got == 0xFFFFFFFF) {
        run.endError = BASS_ErrorGetCode();
        return;
      }
      run.samples.insert(run.samples.end(), buf.begin(), buf.begin() + got / 4);
      run.positions.push_back(BASS_ChannelGetPosition(t, BASS_POS_BYTE));
      run.positions.push_back(BASS_ChannelGetPosition(src, BASS_POS_BYTE));
    }
  };
  if (!seeks) {
    pull(100000);
  } else {
    pull(10);
    seek(2.0);
    pull(10);
    seek(0.5);
    pull(3);
    run.seeks.push_back(BASS_ChannelSetPosition(t, len + 8 * 44100, BASS_POS_BYTE));
    pull(100000);
    seek(1.0);
    pull(5);
  }
  BASS_StreamFree(t);
  return run;
}

}  // namespace

TEST(AudioDecodeAhead, SameSamplesPositionsAndEndsAsDecodingInline) {
  const auto mp3 = writeMp3("ahead.mp3", noisyTone(5.0));
  auto bytes = fileBytes(mp3);
  ASSERT_GT(bytes.size(), 40000u);
  const auto cut =
      writeBytes("ahead_cut.mp3", {bytes.begin(), bytes.begin() + 3 * bytes.size() / 5});
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 20000; ++i)
    bytes[i] = static_cast<char>(i * 7919 % 251);
  const auto junk = writeBytes("ahead_junk.mp3", bytes);
  // libmpg123 lands a seek in an MPEG-2 file a last bit apart depending on where it was
  // decoding before, and the decoder runs ahead of the reader: there, samples after a seek
  // are compared to that precision, everything else bit for bit.
  const struct {
    const char* what;
    std::string path;
    bool seekable;
    float afterSeek;
  } cases[] = {
      {"mp3", mp3, true, 0},
      {"mp3 at 22050 Hz (resampled)", writeMp3("ahead_22k.mp3", noisyTone(5.0, 22050), 22050), true,
       1e-5f},
      {"wav", writeWav("ahead.wav", noisyTone(5.0)), true, 0},
      {"mp3 cut mid-frame", cut, true, 0},
      {"mp3 with junk in the middle", junk, false, 0},
  };
  auto same = [](const std::vector<float>& a, const std::vector<float>& b, float tol) {
    if (a.size() != b.size()) return false;
    if (tol == 0) return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
    return true;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool seeks : {false, true}) {
      SCOPED_TRACE(seeks ? "with seeks" : "straight through");
      const Rendered plain = render(c.path, false, seeks);
      const Rendered ahead = render(c.path, true, seeks);
      ASSERT_GT(plain.samples.size(), 44100u * 2);
      EXPECT_EQ(plain.endError, BASS_ERROR_ENDED);
      EXPECT_EQ(ahead.samples.size(), plain.samples.size());
      EXPECT_TRUE(same(ahead.samples, plain.samples, seeks ? c.afterSeek : 0));
      EXPECT_EQ(ahead.positions, plain.positions);
      EXPECT_EQ(ahead.seeks, plain.seeks);
      if (seeks && c.seekable) {
        EXPECT_EQ(ahead.seeks, (std::vector<BOOL>{1, 1, 0, 1}));
      }
      EXPECT_EQ(ahead.endError, plain.endError);
    }
  }
}

TEST(AudioDecodeAhead, FreeingWhileDecodingAheadIsSafe) {
  const auto path = writeMp3("ahead_free.mp3", noisyTone(4.0));
  std::vector<float> buf(512 * 2);
  const DWORD req = BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4);
  // Freed as soon as the worker has started, and before it ever started.
  for (int i = 0; i < 20; ++i) {
    const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
    const HSTREAM t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
    ASSERT_NE(t, 0u);
    if (i % 2) {
      ASSERT_EQ(BASS_ChannelGetData(t, buf.data(), req), buf.size() * 4);
    }
    ASSERT_TRUE(BASS_StreamFree(t));
    EXPECT_FALSE(BASS_ChannelIsActive(src));
  }
  // Freed by another thread while one pulls: the puller gets an error, not a crash.
  const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  const HSTREAM t = BASS_FX_TempoCreate(src, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  std::atomic<int> pulls{0};
  std::thread puller([&] {
    std::vector<float> b(512 * 2);
    while (BASS_ChannelGetData(t, b.data(), req) != 0xFFFFFFFF) ++pulls;
  });
  ASSERT_TRUE(waitFor([&] { return pulls.load() > 5; }, 5000));
  ASSERT_TRUE(BASS_StreamFree(t));
  puller.join();
  // The source freed under a tempo stream that is running: the tempo stream ends.
  const HSTREAM src2 = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  const HSTREAM t2 = BASS_FX_TempoCreate(src2, BASS_STREAM_DECODE);
  ASSERT_EQ(BASS_ChannelGetData(t2, buf.data(), req), buf.size() * 4);
  ASSERT_TRUE(BASS_StreamFree(src2));
  const auto rest = decodeAll(t2);
  EXPECT_LT(rest.size() / 2, 44100u);  // what the stretcher still held
  EXPECT_EQ(BASS_ChannelGetData(t2, buf.data(), req), 0xFFFFFFFF);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
  BASS_StreamFree(t2);
}

TEST(AudioDecodeAhead, PlayingStreamSeeksWhileTheUpdateThreadRenders) {
  NullDevice dev;
  const auto path = writeMp3("ahead_play.mp3", noisyTone(8.0));
  const HSTREAM src = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE);
  const HSTREAM t = BASS_FX_TempoCreate(src, BASS_FX_FREESOURCE);
  ASSERT_NE(t, 0u) << BASS_ErrorGetCode();
  BASS_ChannelSetAttribute(t, BASS_ATTRIB_TEMPO, 10);
  ASSERT_TRUE(BASS_ChannelPlay(t, 0));
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(
        BASS_ChannelSetPosition(t, BASS_ChannelSeconds2Bytes(t, (i * 7 % 6) + 0.5), BASS_POS_BYTE));
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ASSERT_TRUE(BASS_ChannelSetPosition(t, BASS_ChannelSeconds2Bytes(t, 3.0), BASS_POS_BYTE));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double at = BASS_ChannelBytes2Seconds(t, BASS_ChannelGetPosition(t, BASS_POS_BYTE));
  EXPECT_GE(at, 3.0);
  EXPECT_LT(at, 4.5);
  EXPECT_EQ(BASS_ChannelIsActive(t), BASS_ACTIVE_PLAYING);
  ASSERT_TRUE(BASS_StreamFree(t));
  EXPECT_FALSE(BASS_ChannelIsActive(src));
}
