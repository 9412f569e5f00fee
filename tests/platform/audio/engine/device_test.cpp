// Recording inputs, and the real output and input devices (a PulseAudio null sink in CI).
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "audio_test_util.h"
#include "platform/audio/engine/testing.h"

using namespace audiotest;

TEST(AudioRecord, InputsSelectOneAtATime) {
  ASSERT_TRUE(BASS_RecordInit(0)) << BASS_ErrorGetCode();
  EXPECT_FALSE(BASS_RecordInit(0));
  int inputs = 0;
  while (BASS_RecordGetInputName(inputs)) ++inputs;
  ASSERT_GT(inputs, 0);  // a real capture device, or the null input
  for (int i = 0; i < inputs; ++i) ASSERT_TRUE(BASS_RecordSetInput(i, BASS_INPUT_OFF, -1.0f));
  const int pick = inputs - 1;
  ASSERT_TRUE(BASS_RecordSetInput(pick, BASS_INPUT_ON, -1.0f));
  ASSERT_TRUE(BASS_RecordSetInput(pick, 0, 0.25f));
  for (int i = 0; i < inputs; ++i) {
    float vol = -1;
    const DWORD flags = BASS_RecordGetInput(i, &vol);
    EXPECT_EQ((flags & BASS_INPUT_OFF) == 0, i == pick) << i;
    if (i == pick) {
      EXPECT_FLOAT_EQ(vol, 0.25f);
    }
  }
  EXPECT_FALSE(BASS_RecordSetInput(inputs, BASS_INPUT_ON, -1.0f));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
  EXPECT_TRUE(BASS_RecordFree());
}

TEST(AudioRecord, BlocksArriveUntilStoppedOrRefused) {
  ASSERT_TRUE(BASS_RecordInit(-1));
  struct Log {
    std::atomic<int> blocks{0};
    std::atomic<DWORD> bytes{0};
    int stopAfter = 1000000;
  } a, b;
  b.stopAfter = 3;
  auto proc = [](HRECORD, const void*, DWORD len, void* u) -> BOOL {
    auto* l = static_cast<Log*>(u);
    l->bytes += len;
    return ++l->blocks < l->stopAfter;
  };
  const HRECORD ra = BASS_RecordStart(44100, 2, 0, proc, &a);
  const HRECORD rb = BASS_RecordStart(44100, 2, 0, proc, &b);  // two captures share the device
  ASSERT_NE(ra, 0u);
  ASSERT_NE(rb, 0u);
  ASSERT_TRUE(waitFor([&] { return a.blocks > 10; }, 30000));
  EXPECT_EQ(b.blocks.load(), 3);  // its callback said stop
  EXPECT_EQ(BASS_ChannelIsActive(rb), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(BASS_ChannelIsActive(ra), BASS_ACTIVE_PLAYING);
  EXPECT_NE(BASS_ChannelGetLevel(ra), 0xFFFFFFFFu);
  ASSERT_TRUE(BASS_ChannelStop(ra));
  const int after = a.blocks;  // no callback runs once Stop has returned
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(a.blocks.load(), after);
  EXPECT_EQ(a.bytes % 4, 0u);
  EXPECT_TRUE(BASS_RecordFree());
  EXPECT_FALSE(BASS_ChannelStop(ra));  // the capture channels went with the device
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_EQ(BASS_RecordStart(44100, 2, 0, proc, &a), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

namespace {

// The steady clock the layer's start times are on, in seconds.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What a recording channel delivered, one channel's samples.
struct Capture {
  std::mutex m;
  std::vector<float> left;
  size_t frames() {
    std::lock_guard lk(m);
    return left.size();
  }
  static BOOL proc(HRECORD, const void* buf, DWORD len, void* u) {
    auto* c = static_cast<Capture*>(u);
    const auto* s = static_cast<const short*>(buf);
    std::lock_guard lk(c->m);
    for (DWORD i = 0; i < len / 4; ++i) c->left.push_back(s[2 * i] / 32768.0f);
    return 1;
  }
};

// Waits, however busy the machine, until the capture holds what reached the input up to
// `until` on the steady clock (the capture's own clock: its start plus its frames).
bool captureReaches(Capture& cap, HRECORD r, double until) {
  return waitFor(
      [&] {
        const double start = BASS_RecordGetStartTime(r);
        return start > 0 && start + double(cap.frames()) / 44100 >= until;
      },
      30000);
}

// Both devices real, or the test is skipped (and both freed).
bool realDevices() {
  if (quorvel::audio::testing::usingRealOutput() && quorvel::audio::testing::usingRealInput())
    return true;
  BASS_Free();
  BASS_RecordFree();
  return false;
}

}  // namespace

namespace {

// One pass of the tone through the devices: what was wrong with it, or nothing.
std::string toneComesBackWhole(HSTREAM h) {
  Capture cap;
  const HRECORD r = BASS_RecordStart(44100, 2, 0, &Capture::proc, &cap);
  if (!r) return "no capture";
  BASS_ChannelSetPosition(h, 0, BASS_POS_BYTE);
  if (!BASS_ChannelPlay(h, 0)) return "no play";
  // Two seconds of it, by the capture's clock rather than by how long this thread slept.
  const bool reached = captureReaches(cap, r, steadySeconds() + 2.0);
  BASS_ChannelStop(r);
  BASS_ChannelStop(h);
  if (!reached) return "the capture stalled";
  std::vector<float> left;
  {
    std::lock_guard lk(cap.m);
    left = cap.left;
  }
  // Find where the tone arrives, then measure a steady second of it.
  size_t onset = 0;
  while (onset < left.size() && std::fabs(left[onset]) < 0.1f) ++onset;
  if (onset + 44100 + 4410 >= left.size()) return "tone not captured";
  const auto from = onset + 4410;
  std::vector<float> st(2 * left.size());
  for (size_t i = 0; i < left.size(); ++i) st[2 * i] = st[2 * i + 1] = left[i];
  const double hz = measureHz(st, from, from + 44100);
  if (std::fabs(hz - 1000.0) > 1.0) return "heard at " + std::to_string(hz) + " Hz";
  // Continuity: every period inside that second has the tone's length. A dropout of the
  // sound server is silence, not a period of another length: it is let be.
  double prev = -1;
  for (size_t i = from + 1; i < from + 44100; ++i) {
    const float a = left[i - 1], b = left[i];
    if (std::fabs(b) < 0.02f && std::fabs(a) < 0.02f) prev = -1;
    if (a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (prev >= 0 && std::fabs(t - prev - 44.1) >= 2.0)
        return "a period of " + std::to_string(t - prev) + " frames at " +
               std::to_string((double(i) - double(onset)) / 44100) + " s into the tone";
      prev = t;
    }
  }
  return {};
}

}  // namespace

TEST(AudioDevice, ToneThroughTheRealDeviceComesBack) {
  ASSERT_TRUE(BASS_RecordInit(0));
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  if (!realDevices())
    GTEST_SKIP()
        << "no real output and input device (run scripts/ci-audio.sh for a PulseAudio null sink)";
  const auto path = writeWav("device_1k.wav", sine(1000, 3.0, 0.5));
  const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  // A sound server starved by a busy machine loses a few frames now and then, which our
  // layer never sees (no underrun on either side). A fault of ours shows in every pass;
  // the server's loss seldom in three running.
  std::vector<std::string> faults;
  for (int pass = 0; pass < 3; ++pass) {
    const std::string fault = toneComesBackWhole(h);
    if (fault.empty()) break;
    faults.push_back(fault);
  }
  EXPECT_LT(faults.size(), 3u) << faults[0] << "; " << faults[1] << "; " << faults[2];
  BASS_StreamFree(h);
  BASS_Free();
  BASS_RecordFree();
}

TEST(AudioDevice, StopIsHeardAtOnceNotAfterWhatWasRenderedAhead) {
  ASSERT_TRUE(BASS_RecordInit(0));
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  if (!realDevices()) GTEST_SKIP() << "no real output and input device (run scripts/ci-audio.sh)";
  const auto path = writeWav("device_stop_1k.wav", sine(1000, 3.0, 0.5));
  // Stopping a channel and freeing it while it plays both end what is heard.
  const struct {
    const char* name;
    BOOL (*end)(DWORD);
  } endings[] = {{"stop", &BASS_ChannelStop},
                 {"free", [](DWORD h) -> BOOL { return BASS_StreamFree(h); }}};
  for (const auto& ending : endings) {
    SCOPED_TRACE(ending.name);
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    Capture cap;
    const HRECORD r = BASS_RecordStart(44100, 2, 0, &Capture::proc, &cap);
    ASSERT_NE(r, 0u);
    ASSERT_TRUE(waitFor([&] { return BASS_RecordGetStartTime(r) > 0; }, 30000));
    // The tone heard is compared in frames with the time it played between the two calls;
    // how late the threads of a busy machine run moves neither.
    const double playAt = steadySeconds();
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    ASSERT_TRUE(waitFor(
        [&] { return BASS_ChannelBytes2Seconds(h, BASS_ChannelGetPosition(h, 0)) >= 1.0; }, 30000));
    ASSERT_TRUE(ending.end(h));
    const double stopAt = steadySeconds();
    ASSERT_TRUE(captureReaches(cap, r, stopAt + 0.4));
    BASS_ChannelStop(r);
    std::lock_guard lk(cap.m);
    // The tone heard, in whole periods: a dropout the machine's load causes in the sound
    // server adds silence between them, not tone.
    size_t periods = 0;
    for (size_t at = 0; at + 44 <= cap.left.size(); at += 44) {
      float peak = 0;
      for (size_t i = at; i < at + 44; ++i) peak = std::max(peak, std::fabs(cap.left[i]));
      if (peak > 0.25f) ++periods;
    }
    ASSERT_GT(periods, 500u) << "tone not captured";
    // Heard longer than it played by what the device held when it stopped (its latency),
    // not ~70 ms more for what was rendered ahead.
    const double heardMs = double(periods) * 44 * 1000 / 44100;
    const double playedMs = (stopAt - playAt) * 1000;
    EXPECT_LT(heardMs - playedMs, 30.0) << "heard " << heardMs << " ms of " << playedMs;
    BASS_StreamFree(h);
  }
  BASS_Free();
  BASS_RecordFree();
}

// A song that ends with nothing else playing: the device goes on playing silence and what
// it still held reaches the ear, so the end notification comes, wherever in the output's
// blocks the song stopped (a whole block's end left the last device buffer unheard before).
TEST(AudioDevice, EndOfTheOnlyPlayingChannelIsHeard) {
  ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr));
  if (!quorvel::audio::testing::usingRealOutput()) {
    BASS_Free();
    GTEST_SKIP() << "no real output device (run scripts/ci-audio.sh)";
  }
  for (const size_t frames : {size_t(512 * 40), size_t(512 * 40 + 100), size_t(512 * 41 - 1)}) {
    SCOPED_TRACE(frames);
    const auto path = writeWav("device_end.wav", sine(440, double(frames) / 44100, 0.2));
    const HSTREAM h = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_AUTOFREE);
    ASSERT_NE(h, 0u);
    std::atomic<int> ends{0};
    BASS_ChannelSetSync(
        h, BASS_SYNC_END, 0,
        [](HSYNC, DWORD, DWORD, void* u) { static_cast<std::atomic<int>*>(u)->fetch_add(1); },
        &ends);
    ASSERT_TRUE(BASS_ChannelPlay(h, 0));
    const double seconds = double(frames) / 44100;
    // Generous bounds: what is checked is that the notification comes, not how soon.
    EXPECT_TRUE(waitFor([&] { return ends.load() == 1; }, int(seconds * 1000) + 15000));
    EXPECT_TRUE(waitFor([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }, 15000));
  }
  BASS_Free();
}
